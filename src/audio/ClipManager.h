#pragma once
// The sound manager's clip cache: clips by name, most recently requested first, unused
// ones evicted from the back once there are more than cacheSize.
#include <list>
#include <map>
#include <memory>
#include <string>

#include "audio/Clip.h"

namespace vantu {

class ClipManager {
public:
    ClipManager(const std::string& assetRootPath, int cacheSize);
    ~ClipManager();
    ClipManager(const ClipManager&) = delete;
    ClipManager& operator=(const ClipManager&) = delete;

    std::map<std::string, std::unique_ptr<Clip>> clips;
    std::list<Clip*> rankedClips;
    int cacheSize;
    std::string rootPath;

    int Count() const { return static_cast<int>(clips.size()); }
    Clip* Find(const std::string& name) const;

    Clip* Load(const std::string& name, bool useNativeAudio);
    void ManualUpdate(float deltaTime);
    void Unload(Clip* clip);
    void UnloadUnused();
    void TryUnload(const std::string& name);
    float GetClipLength(const std::string& name) const;
    bool IsLoading(const std::string& name) const;
};

}  // namespace vantu
