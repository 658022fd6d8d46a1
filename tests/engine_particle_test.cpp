// The victory's star burst, from the real description file.

#include <gtest/gtest.h>

#include "engine/layer.hpp"
#include "engine/particle_system.hpp"
#include "harness/harness.hpp"

using namespace eng;

// Follows one burst through its life by stepping the harness clock: throwing, then stopped but
// still in the scene, then empty and detached.
TEST(StarBurst, ThrowsSparksForAMomentThenRemovesItselfWhenTheLastOneDies) {
    Harness h{{.startGame = false}};
    RefPtr<Scene> scene = Scene::create();
    h.run(scene);
    RefPtr<ParticleSystem> burst = ParticleSystem::create("Star.plist");
    burst->setPosition(512, 492);
    scene->addChild(burst, 300);
    h.seconds(0.3);
    EXPECT_GT(burst->particleCount(), 20u);
    h.draw();
    size_t sparks = 0;
    // Adds one per matching draw call, so every live particle needs its own.
    for (auto& call : h.renderer().drawCalls()) sparks += call.name == "Star_Spark.png";
    EXPECT_EQ(sparks, burst->particleCount());
    h.seconds(1.0);
    EXPECT_FALSE(burst->isActive());
    EXPECT_EQ(burst->parent(), scene.get());
    h.seconds(2.0);
    // About 3.3 seconds in; the test's own RefPtr keeps the burst readable after the scene drops
    // it.
    EXPECT_EQ(burst->particleCount(), 0u);
    EXPECT_EQ(burst->parent(), nullptr);
}
