#pragma once
// Hands memory freed by a big release (a level unloaded) back to the system. The
// allocator keeps freed pages for reuse, so without this a long session stays as big as
// the biggest level it played. The owner of the release asks; the frame loop trims once,
// after the frame's destroyed objects are freed. Where the C library cannot trim (the
// web build) nothing happens.
namespace platform {

class MemoryTrim {
public:
    static void Request();
    static bool requested();
    // The frame loop's call after end-of-frame destruction; true when it trimmed.
    static bool RunIfRequested();
    // The process's resident memory now, in MB; 0 where the system does not tell.
    static double ResidentMb();
    // The most this process has been resident, in MB, counted from its own start: the
    // usage counters also hold the size of the parent it was forked from, which a big
    // harness makes large. 0 where the system does not tell.
    static double PeakResidentMb();
};

}  // namespace platform
