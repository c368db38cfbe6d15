/*
 * Keeps clips by name in a map that owns them and in a list of raw pointers ordered by last
 * request. Load returns a clip at once, while its sound arrives later through ManualUpdate, which
 * also evicts. Each clip stores its own list node, so map and list must change together.
 */
#include "audio/ClipManager.h"

#include "platform/audio/AudioSystem.h"

namespace vantu {

ClipManager::ClipManager(const std::string& assetRootPath, int cacheSize_)
    : cacheSize(cacheSize_),
      rootPath(assetRootPath.empty() || assetRootPath.back() == '/' ? assetRootPath
                                                                    : assetRootPath + "/") {}

ClipManager::~ClipManager() {
    rankedClips.clear();
    clips.clear();
}

Clip* ClipManager::Find(const std::string& name) const {
    auto it = clips.find(name);
    return it == clips.end() ? nullptr : it->second.get();
}

Clip* ClipManager::Load(const std::string& name, bool useNativeAudio) {
    if (Clip* known = Find(name)) {
        // splice moves the node without invalidating ListNode.
        rankedClips.splice(rankedClips.begin(), rankedClips, known->ListNode);
        if (useNativeAudio) known->WantNative();
        return known;
    }
    auto clip = std::make_unique<Clip>(name, platform::AudioSystem::Loader().Load(rootPath + name));
    clip->useNativeAudio = useNativeAudio;
    Clip* raw = clip.get();
    rankedClips.push_front(raw);
    raw->ListNode = rankedClips.begin();
    clips.emplace(name, std::move(clip));
    return raw;
}

void ClipManager::ManualUpdate(float deltaTime) {
    for (Clip* c : rankedClips) c->ManualUpdate(deltaTime);
    auto it = rankedClips.end();
    while (Count() > cacheSize && it != rankedClips.begin()) {
        --it;
        Clip* c = *it;
        // Clips in use or loading are passed over, so the cache can stay above cacheSize.
        if (c->Referenced() || c->Loading()) continue;
        // Unload erases the node; step from the one after it.
        auto next = std::next(it);
        Unload(c);
        // With A, B, C, a limit of 2 and C in use, C is skipped, B goes and the count of 2 ends
        // the loop.
        it = next;
    }
}

void ClipManager::Unload(Clip* clip) {
    if (!clip) return;
    auto found = clips.find(clip->Name());
    if (found == clips.end() || found->second.get() != clip) return;
    // The node is found through the clip, so it goes before the clip is destroyed.
    rankedClips.erase(clip->ListNode);
    clips.erase(found);  // the clip's destructor releases its sound
}

void ClipManager::UnloadUnused() {
    for (auto it = rankedClips.begin(); it != rankedClips.end();) {
        // Advances first, as Unload erases the node.
        Clip* c = *it++;
        if (!c->Referenced() && !c->Loading()) Unload(c);
    }
}

void ClipManager::TryUnload(const std::string& name) {
    Clip* c = Find(name);
    if (!c) return;
    c->Release();
    if (!c->Referenced() && !c->Loading()) Unload(c);
}

float ClipManager::GetClipLength(const std::string& name) const {
    Clip* c = Find(name);
    return c ? c->Length() : 0.0f;
}

bool ClipManager::IsLoading(const std::string& name) const {
    Clip* c = Find(name);
    return c && c->Loading();
}

}  // namespace vantu
