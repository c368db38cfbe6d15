/*
 * Checks a fixed pool of particle effects that is filled once and then reused in turn. Pool builds
 * an object with the manager on it and adds it to a scene, after which the copies exist as hidden
 * children. Play takes the next copy, moves it, shows it and restarts it, going back to the first
 * after the last. The copies share the life of the object that owns them.
 */
#include <gtest/gtest.h>

#include "game/CoinGetEffectManager.h"
#include "platform/core/Scene.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/RegisterRenderComponents.h"

using namespace platform;
using tumblix::CoinGetEffectManager;

namespace {

struct Pool {
    Scene scene;
    CoinGetEffectManager* manager = nullptr;
    GameObject* object = nullptr;

    explicit Pool(int count, const char* prefab = "Prefabs/Effects/CoinGet") {
        RegisterRenderComponents();
        auto g = std::make_unique<GameObject>("Coins");
        manager = g->AddComponent<CoinGetEffectManager>();
        manager->_effectPrefab = prefab;
        manager->_count = count;
        // The prefab and count must be set before this, because the pool is filled when the object
        // enters the scene. The scene takes ownership, so object and manager are plain pointers
        // that dangle once the object is destroyed.
        object = scene.Add(std::move(g));
    }
    ParticleSystem* At(int i) const { return (*manager->_instances)[static_cast<size_t>(i)]; }
};

}  // namespace

TEST(CoinGetEffectManagerTest, FillsAnInactivePoolOfNamedCopies) {
    Pool p(3);
    ASSERT_TRUE(p.manager->_instances);
    ASSERT_EQ(p.manager->_instances->size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(p.At(i)->gameObject()->name, "CoinGet_" + std::to_string(i));
        EXPECT_FALSE(p.At(i)->gameObject()->activeSelf());
        EXPECT_EQ(p.At(i)->gameObject()->parent(), p.object);
    }
}

TEST(CoinGetEffectManagerTest, AFourthPlayReusesTheFirstEffectAtTheNewPlace) {
    Pool p(3);
    for (int i = 0; i < 3; ++i) p.manager->Play({static_cast<float>(i), 0, 0});
    for (int i = 0; i < 3; ++i) p.At(i)->Simulate(0.1f);
    // Without live particles here, the later check for a count of 0 would prove nothing.
    ASSERT_GT(p.At(0)->particleCount(), 0);

    p.manager->Play({0, 5, 9});
    ParticleSystem* first = p.At(0);
    EXPECT_TRUE(first->gameObject()->activeSelf());
    EXPECT_EQ(first->gameObject()->transform().position(), (Vec3{0, 5, 9}));
    EXPECT_EQ(first->particleCount(), 0);  // cleared and re-armed
    EXPECT_EQ(first->time(), 0);
    EXPECT_TRUE(first->isPlaying());
    // Four plays on three copies leave the index at 4 mod 3 = 1.
    EXPECT_EQ(p.manager->_nextIndex, 1);
}

TEST(CoinGetEffectManagerTest, DisablingHidesThePoolAndDestroyingDropsIt) {
    Pool p(2);
    p.manager->Play({0, 0, 0});
    p.object->SetActive(false);
    // activeSelf is the copy's own flag, so it was switched off itself and not merely hidden by
    // its parent.
    EXPECT_FALSE(p.At(0)->gameObject()->activeSelf());

    // The handle is taken while the copy is alive and turns false once it is gone; a raw pointer
    // could not be tested after the flush.
    ObjectHandle effect(p.At(1)->gameObject());
    p.scene.Destroy(p.object);
    p.scene.FlushDestroyed();
    EXPECT_FALSE(effect);
}

TEST(CoinGetEffectManagerTest, AnEffectWithoutParticlesLeavesAnEmptyPool) {
    Pool p(2, "Prefabs/Effects/Missing");
    ASSERT_TRUE(p.manager->_instances);
    // The list exists but has no entries, so Play has to cope with a size of zero when it picks
    // the next index.
    EXPECT_TRUE(p.manager->_instances->empty());
    p.manager->Play({0, 0, 0});  // nothing to play, no crash
    EXPECT_EQ(p.object->childCount(), 0);
}
