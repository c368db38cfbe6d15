#pragma once
// The web build keeps the data folder in memory and mirrors it to the browser's persistent
// storage. The page copies the stored files in before the game starts; every write of a
// save or key-value entry asks for the folder to be written back.
namespace platform {

class WebStorage {
public:
    // Starts writing the data folder back; a request made while one runs starts one more
    // after it, so the last write always reaches storage. Does nothing outside the browser.
    static void Sync();
    // Write-backs finished since start-up, and whether one is running or requested.
    static int CompletedSyncs();
    static bool SyncPending();
};

}  // namespace platform
