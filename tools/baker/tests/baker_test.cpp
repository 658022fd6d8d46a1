/*
 * Drives the bake from end to end: a test writes a small art folder and table, loads them into a
 * Baker, and in most cases runs it and inspects the output files or the captured log. Loading
 * returns the problems it finds as text, and running returns an exit code, so the tests that run a
 * bake first assert that loading found nothing. Problems in the table show up at load, while a
 * drawing that cannot be rendered shows up only in the run.
 */
#include <unistd.h>

#include "baker.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes exact for comparison. A file that cannot be opened gives an empty
// string instead of an error, so the first bake's files are checked for existence before they are
// read.
std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A small art folder in a temporary directory, written per test.
class BakerFixture : public ::testing::Test {
  protected:
    // One folder per test and process, since ctest runs the cases side by side.
    fs::path root =
        fs::temp_directory_path() / ("baker_fixture_" + std::to_string(::getpid()) + "_" +
                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Members are initialised in the order they are declared, so this and the output folder must
    // stay below root.
    fs::path art = root / "art";
    fs::path out = root / "assets";

    void SetUp() override {
        // A run that died before TearDown may have left files under the same process id, so the
        // folder is emptied first.
        fs::remove_all(root);
        fs::create_directories(art / "ui");
        // The colour has a fallback but n has none, so a row that is really rendered from this
        // panel has to pass n.
        put("ui/panel.svg",
            "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'><rect width='10' height='10' "
            "fill='{{colour|#336699}}'/><text x='1' y='8' font-family='Lobster Two'>{{n}}</text></svg>");
        put("ui/tick.sfx", "length 0.1\nlayer noise\n  env 0.001 0 0.05\n");
    }
    void TearDown() override { fs::remove_all(root); }

    // The stream creates the file but not its folder, so names may only use folders that SetUp has
    // made.
    void put(const std::string& name, const std::string& text) { std::ofstream(art / name) << text; }

    BakeOptions options(bool strict = false) {
        BakeOptions o;
        o.artDir = art;
        o.outDir = out;
        o.strict = strict;
        o.threads = 4;
        return o;
    }
};

TEST_F(BakerFixture, ReportsEveryFaultWithFileLineAndReason) {
    // Only the first row is good. Rows 5 and 6 both collide with it: one repeats its name, and the
    // other differs only in case, which would overwrite it on a file system that ignores case.
    put("ui/bake.tsv",
        "good.png\tsvg\tpanel.svg\t10x10\tn=1\n"
        "missing.png\tsvg\tnowhere.svg\t10x10\n"
        "odd.png\tpaint\tpanel.svg\n"
        "size.png\tsvg\tpanel.svg\t10by10\n"
        "good.png\tsvg\tpanel.svg\t10x10\n"
        "Good.png\tsvg\tpanel.svg\t10x10\n"
        "noise.wav\tsound\ttick.sfx\n");
    Baker baker(options());
    std::vector<std::string> problems = baker.load();
    const std::vector<std::string> expected = {
        "bake.tsv:2: missing.png: missing file 'nowhere.svg'",
        "bake.tsv:3: odd.png: unknown recipe 'paint'",
        "bake.tsv:4: size.png: bad size '10by10'",
        "bake.tsv:5: good.png: already produced at",
        "bake.tsv:6: Good.png: differs only in case",
        "bake.tsv:7: noise.wav: sound output must be .mp3",
    };
    // The counts must agree before the loop indexes problems. Matching by position also fixes the
    // order of the reports, which follows the table, while the search allows extra text around
    // each expected part.
    ASSERT_EQ(problems.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NE(problems[i].find(expected[i]), std::string::npos) << problems[i];
}

TEST_F(BakerFixture, ARenderFaultFailsTheBakeAndNamesTheRow) {
    // The rect tag is cut short. Loading does not notice, as the file is there, so the fault
    // appears only when the row is rendered.
    put("ui/broken.svg", "<svg xmlns='http://www.w3.org/2000/svg'><rect</svg>");
    put("ui/bake.tsv", "ok.png\tsvg\tpanel.svg\t10x10\tn=1\nbroken.png\tsvg\tbroken.svg\t10x10\n");
    Baker baker(options());
    ASSERT_TRUE(baker.load().empty());
    testing::internal::CaptureStderr();
    // One failed row is enough for exit code 1, even though the other row is good.
    EXPECT_EQ(baker.run(), 1);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("bake.tsv:2: broken.png: broken.svg: SVG does not parse"), std::string::npos) << log;
}

TEST_F(BakerFixture, BakesRepeatablyAndRemovesStaleFiles) {
    // Seven outputs in all, three of them from the range. The ampersand in R&D has to be escaped
    // on its way into the drawing, or the XML would not parse.
    put("ui/bake.tsv",
        "# Panels with numbers.\n"
        "Panel_{1..3}.png\tsvg\tpanel.svg\t40x30\tn={i}\n"
        "Red.png\tsvg\tpanel.svg\t40x30\tn=R&D\tcolour=#ff0000\n"
        "Back.jpg\tsvg\tpanel.svg\t64x48\tn=0\n"
        "tick.mp3\tsound\ttick.sfx\n"
        "copy.svg\tcopy\tpanel.svg\n");
    Baker first(options());
    ASSERT_TRUE(first.load().empty());
    ASSERT_EQ(first.run(), 0);
    const std::vector<std::string> names = {"Panel_1.png", "Panel_2.png", "Panel_3.png", "Red.png",
                                            "Back.jpg",    "tick.mp3",    "copy.svg"};
    std::map<std::string, std::string> bytes;
    for (const std::string& n : names) {
        ASSERT_TRUE(fs::exists(out / n)) << n;
        bytes[n] = slurp(out / n);
    }
    // A PNG file has one byte before the letters PNG, hence the offset of 1. A JPEG file starts
    // with ff d8.
    EXPECT_EQ(bytes["Panel_1.png"].substr(1, 3), "PNG");
    EXPECT_NE(bytes["Panel_1.png"], bytes["Panel_2.png"]);  // the number went in
    EXPECT_EQ(bytes["Back.jpg"].substr(0, 2), "\xff\xd8");
    EXPECT_EQ(bytes["copy.svg"], slurp(art / "ui/panel.svg"));

    // A second bake writes nothing and leaves every byte as it was.
    auto stamp = fs::last_write_time(out / "Panel_1.png");
    Baker second(options());
    ASSERT_TRUE(second.load().empty());
    // The summary is read from stdout, whereas faults and warnings are read from stderr.
    testing::internal::CaptureStdout();
    ASSERT_EQ(second.run(), 0);
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("(0 written, 7 unchanged"), std::string::npos) << log;
    for (const std::string& n : names) EXPECT_EQ(slurp(out / n), bytes[n]) << n;
    // Equal bytes could also come from writing the same content again; the unchanged time shows
    // that the file was left alone.
    EXPECT_EQ(fs::last_write_time(out / "Panel_1.png"), stamp);

    // A file that no row produces any more goes.
    std::ofstream(out / "Old.png") << "left from a removed row";
    Baker third(options());
    ASSERT_TRUE(third.load().empty());
    ASSERT_EQ(third.run(), 0);
    EXPECT_FALSE(fs::exists(out / "Old.png"));
    EXPECT_TRUE(fs::exists(out / "Panel_1.png"));
}

TEST_F(BakerFixture, LeavesOtherFilesInAFolderItDidNotMake) {
    put("ui/bake.tsv", "Panel.png\tsvg\tpanel.svg\t10x10\tn=1\n");
    // The folder and its file exist before the first bake, unlike in the test above, where earlier
    // bakes had made the folder. Here the unknown file has to stay.
    fs::create_directories(out);
    std::ofstream(out / "notes.txt") << "somebody's file";
    Baker baker(options());
    ASSERT_TRUE(baker.load().empty());
    // Captured only to keep it out of the test output; the text is not checked.
    testing::internal::CaptureStderr();
    ASSERT_EQ(baker.run(), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(fs::exists(out / "notes.txt"));
    EXPECT_TRUE(fs::exists(out / "Panel.png"));
}

TEST_F(BakerFixture, MissingManifestNamesWarnByDefaultAndFailWhenStrict) {
    put("ui/bake.tsv", "Panel.png\tsvg\tpanel.svg\t10x10\tn=1\n");
    // Two names are expected and Later.png has no row, hence the "1 of 2" below. The gap is
    // reported by the run, so loading finds no problem in either mode.
    put("manifest.txt", "# expected\nPanel.png\tui\nLater.png\tui\n");
    // Both passes use one output folder, so the strict one starts with Panel.png already baked.
    for (bool strict : {false, true}) {
        Baker baker(options(strict));
        ASSERT_TRUE(baker.load().empty());
        testing::internal::CaptureStderr();
        int code = baker.run();
        std::string log = testing::internal::GetCapturedStderr();
        if (strict) {
            EXPECT_EQ(code, 1);
            EXPECT_NE(log.find("no bake row produces 'Later.png'"), std::string::npos) << log;
        } else {
            EXPECT_EQ(code, 0);
            EXPECT_NE(log.find("1 of 2 expected assets have no bake row"), std::string::npos) << log;
        }
    }
}

}  // namespace
