/*
 * Gives, for a level number, a factory that creates that level's layer, covering the levels whose
 * headers are found at compile time. Each header found defines a marker macro, and each marker
 * switches on one case in levelFactory(). A number without a case gets an empty factory, so a
 * caller must test the result before calling it.
 */
#include "shell/level_registry.hpp"

// Each level registers itself here once its class exists; a level still missing from the tree is simply
// not offered.

#if __has_include("levels/level01/level01.hpp")
#include "levels/level01/level01.hpp"
// Defined under the same test as the include, so the case below names the class only where its
// header was read. The test is made when this file is compiled, so a header added later counts
// only after a rebuild of it. A further level needs both a block here and a case in
// levelFactory().
#define QF_HAS_LEVEL1 1
#endif
#if __has_include("levels/level02/level02.hpp")
#include "levels/level02/level02.hpp"
#define QF_HAS_LEVEL2 1
#endif
#if __has_include("levels/level03/level03.hpp")
#include "levels/level03/level03.hpp"
#define QF_HAS_LEVEL3 1
#endif
#if __has_include("levels/level04/level04.hpp")
#include "levels/level04/level04.hpp"
#define QF_HAS_LEVEL4 1
#endif
#if __has_include("levels/level05/level05.hpp")
#include "levels/level05/level05.hpp"
#define QF_HAS_LEVEL5 1
#endif
#if __has_include("levels/level06/level06.hpp")
#include "levels/level06/level06.hpp"
#define QF_HAS_LEVEL6 1
#endif
#if __has_include("levels/level07/level07.hpp")
#include "levels/level07/level07.hpp"
#define QF_HAS_LEVEL7 1
#endif
#if __has_include("levels/level08/level08.hpp")
#include "levels/level08/level08.hpp"
#define QF_HAS_LEVEL8 1
#endif
#if __has_include("levels/level09/level09.hpp")
#include "levels/level09/level09.hpp"
#define QF_HAS_LEVEL9 1
#endif
#if __has_include("levels/level10/level10.hpp")
#include "levels/level10/level10.hpp"
#define QF_HAS_LEVEL10 1
#endif
#if __has_include("levels/level11/level11.hpp")
#include "levels/level11/level11.hpp"
#define QF_HAS_LEVEL11 1
#endif
#if __has_include("levels/level12/level12.hpp")
#include "levels/level12/level12.hpp"
#define QF_HAS_LEVEL12 1
#endif
#if __has_include("levels/level13/level13.hpp")
#include "levels/level13/level13.hpp"
#define QF_HAS_LEVEL13 1
#endif
#if __has_include("levels/level14/level14.hpp")
#include "levels/level14/level14.hpp"
#define QF_HAS_LEVEL14 1
#endif
#if __has_include("levels/level15/level15.hpp")
#include "levels/level15/level15.hpp"
#define QF_HAS_LEVEL15 1
#endif

namespace {
// The lambda captures nothing and runs Level::create() at each call, so asking for a factory
// builds no level. The conversion lets levels of different classes share one factory type, and
// needs Level to derive from eng::Layer.
template <class Level>
LevelFactory factoryOf() {
    return [] { return eng::RefPtr<eng::Layer>(Level::create()); };
}
}  // namespace

// With level07.hpp present, 7 returns the factory for Level7; without it, 7 has no case and ends
// in the default, as 0 and 16 do.
LevelFactory levelFactory(int level) {
    switch (level) {
#ifdef QF_HAS_LEVEL1
        case 1:
            return factoryOf<Level1>();
#endif
#ifdef QF_HAS_LEVEL2
        case 2:
            return factoryOf<Level2>();
#endif
#ifdef QF_HAS_LEVEL3
        case 3:
            return factoryOf<Level3>();
#endif
#ifdef QF_HAS_LEVEL4
        case 4:
            return factoryOf<Level4>();
#endif
#ifdef QF_HAS_LEVEL5
        case 5:
            return factoryOf<Level5>();
#endif
#ifdef QF_HAS_LEVEL6
        case 6:
            return factoryOf<Level6>();
#endif
#ifdef QF_HAS_LEVEL7
        case 7:
            return factoryOf<Level7>();
#endif
#ifdef QF_HAS_LEVEL8
        case 8:
            return factoryOf<Level8>();
#endif
#ifdef QF_HAS_LEVEL9
        case 9:
            return factoryOf<Level9>();
#endif
#ifdef QF_HAS_LEVEL10
        case 10:
            return factoryOf<Level10>();
#endif
#ifdef QF_HAS_LEVEL11
        case 11:
            return factoryOf<Level11>();
#endif
#ifdef QF_HAS_LEVEL12
        case 12:
            return factoryOf<Level12>();
#endif
#ifdef QF_HAS_LEVEL13
        case 13:
            return factoryOf<Level13>();
#endif
#ifdef QF_HAS_LEVEL14
        case 14:
            return factoryOf<Level14>();
#endif
#ifdef QF_HAS_LEVEL15
        case 15:
            return factoryOf<Level15>();
#endif
        // Stands outside the conditional blocks, so the switch has an answer even when no level
        // header is found.
        default:
            return {};
    }
}
