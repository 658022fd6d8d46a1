#include "rig.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// A scratch folder holding one small drawing (an arm with a hand, a block and a hidden spark) and a rig file.
class RigTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("rig_test_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::create_directories(dir);
        write(
            "t.svg",
            "<svg xmlns='http://www.w3.org/2000/svg' width='20' height='20' viewBox='0 0 20 20'>"
            "<g id=\"t-arm\"><rect x='10' y='10' width='2' height='8' fill='#ff0000'/>"
            "<g id=\"t-hand\"><rect x='10' y='18' width='2' height='2' fill='#0000ff'/></g></g>"
            "<g id=\"t-block\"><rect x='0' y='0' width='4' height='4' fill='#00ff00'/></g>"
            "<g id=\"t-spark\" display=\"none\"><rect x='16' y='0' width='4' height='4' fill='#ffffff'/></g>"
            "<g id='t-dot' transform='translate(4 0)'><rect x='0' y='16' width='2' height='2' "
            "fill='#00ff00'/></g>"
            "</svg>");
    }
    void TearDown() override { fs::remove_all(dir); }

    void write(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }

    // Renders one frame of the rig text and returns the pixel at (x, y).
    uint32_t at(const std::string& rig, const std::string& motion, int frame, int x, int y) {
        write("t.rig", rig);
        cairo_surface_t* s = renderRigFrame(dir / "t.rig", motion, frame, 20, 20, {});
        cairo_surface_flush(s);
        uint32_t v = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s) +
                                                 y * cairo_image_surface_get_stride(s))[x];
        cairo_surface_destroy(s);
        return v;
    }

    fs::path dir;
};

constexpr uint32_t kRed = 0xffff0000u, kBlue = 0xff0000ffu, kGreen = 0xff00ff00u, kWhite = 0xffffffffu;

TEST_F(RigTest, TurnsAPartAboutItsPivotAndItsChildFollows) {
    const std::string rig =
        "svg t.svg\nprefix t-\npivot arm 11 10\npivot hand 11 19\n"
        "motion rest 1\nmotion raise 1\n  key 1 arm r=-90\n";
    EXPECT_EQ(at(rig, "rest", 1, 11, 14), kRed);
    EXPECT_EQ(at(rig, "rest", 1, 11, 19), kBlue);
    // Turned a quarter counter-clockwise the arm points right, and the nested hand sits at its end.
    EXPECT_EQ(at(rig, "raise", 1, 11, 14), 0u);
    EXPECT_EQ(at(rig, "raise", 1, 15, 10), kRed);
    EXPECT_EQ(at(rig, "raise", 1, 19, 10), kBlue);
}

TEST_F(RigTest, PosesOutsideAnAuthoredTransform) {
    // The dot is drawn shifted 4 to the right; the pose moves it 6 further, whatever the quotes.
    const std::string rig = "svg t.svg\nprefix t-\nmotion m 1\n  key 1 dot x=6\n";
    EXPECT_EQ(at(rig, "m", 1, 11, 17), kGreen);
    EXPECT_EQ(at(rig, "m", 1, 5, 17), 0u);
}

TEST_F(RigTest, LoopsEaseBackToTheirFirstKey) {
    // Keys at frames 1 (x 0) and 3 (x 8) of a four-frame loop: frame 2 is half way, and frame 4 is half way
    // back towards frame 1 (reached again as frame 5), so the cycle closes without a jump.
    const std::string rig =
        "svg t.svg\nprefix t-\nmotion slide 4 loop linear\n  key 1 block x=0\n  key 3 block x=8\n";
    EXPECT_EQ(at(rig, "slide", 1, 1, 1), kGreen);
    EXPECT_EQ(at(rig, "slide", 2, 1, 1), 0u);
    EXPECT_EQ(at(rig, "slide", 2, 5, 1), kGreen);
    EXPECT_EQ(at(rig, "slide", 3, 9, 1), kGreen);
    EXPECT_EQ(at(rig, "slide", 4, 5, 1), kGreen);
    EXPECT_EQ(at(rig, "slide", 4, 9, 1), 0u);
    // A one-shot motion holds its last key instead.
    const std::string once =
        "svg t.svg\nprefix t-\nmotion slide 4 once linear\n  key 1 block x=0\n  key 3 block x=8\n";
    EXPECT_EQ(at(once, "slide", 4, 9, 1), kGreen);
}

TEST_F(RigTest, SwapsShowAndHideParts) {
    const std::string rig =
        "svg t.svg\nprefix t-\n"
        "motion whole 1\n  show spark\n  hide block\n"
        "motion flicker 3\n  key 1 spark show=0\n  key 2 spark show=1\n  key 3 spark show=0\n";
    EXPECT_EQ(at(rig, "whole", 1, 17, 1), kWhite);
    EXPECT_EQ(at(rig, "whole", 1, 1, 1), 0u);
    EXPECT_EQ(at(rig, "flicker", 1, 17, 1), 0u);
    EXPECT_EQ(at(rig, "flicker", 2, 17, 1), kWhite);
    EXPECT_EQ(at(rig, "flicker", 3, 17, 1), 0u);
}

TEST_F(RigTest, RejectsBadRigsWithAReason) {
    struct Case {
        const char* rig;
        const char* motion;
        int frame;
    };
    const Case cases[] = {
        {"svg t.svg\nmotion m 2\n", "m", 3},                         // frame past the end
        {"svg t.svg\nmotion m 2\n", "other", 1},                     // unknown motion
        {"svg t.svg\nmotion m 1\n  key 1 t-nothing x=1\n", "m", 1},  // no such part in the drawing
        {"svg t.svg\nmotion m 1\n  key 1 t-arm r=5\n", "m", 1},      // turns without a pivot
        {"svg t.svg\nmotion m 1\n  key 1 t-arm spin=5\n", "m", 1},   // unknown channel
        {"svg t.svg\nmotion m 1\n  key x t-arm x=5\n", "m", 1},      // not a number
        {"motion m 1\n", "m", 1},                                    // no drawing
    };
    for (const Case& c : cases) EXPECT_THROW(at(c.rig, c.motion, c.frame, 0, 0), std::runtime_error) << c.rig;
}

}  // namespace
