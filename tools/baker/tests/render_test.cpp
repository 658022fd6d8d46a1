/*
 * Tests the path from template text to pixels: filling in placeholders, inlining other drawings
 * and rendering the result onto a cairo surface of a given size. Rendered results are checked by
 * reading single pixels well inside flat areas, and the caller destroys the surface it receives.
 * Included files are found below an art root that is shared state, so the include test sets it
 * first and clears it at the end.
 */
#include <unistd.h>

#include "render.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace {

TEST(Substitute, ReplacesKnownKeysFallsBackAndKeepsTheRest) {
    EXPECT_EQ(substitute("<t>{{n}}</t>", {{"n", "42"}}), "<t>42</t>");
    EXPECT_EQ(substitute("{{a}}{{a}}-{{b|7}}", {{"a", "x"}}), "xx-7");
    // A key with an empty value still counts as given, so the fallback 7 is not used.
    EXPECT_EQ(substitute("{{b|7}}", {{"b", ""}}), "");
    // A placeholder with neither value nor fallback stays as written, and so does an include,
    // which expandIncludes handles.
    EXPECT_EQ(substitute("keep {{other}} and {{include:x.svg}}", {{"n", "1"}}),
              "keep {{other}} and {{include:x.svg}}");
    EXPECT_EQ(escapeXml("a&b<\"c\">'"), "a&amp;b&lt;&quot;c&quot;&gt;&apos;");
}

// Pixel at (x, y) of an ARGB32 surface.
uint32_t pixel(cairo_surface_t* s, int x, int y) {
    // The stride is in bytes and may be more than four times the width, so the row offset is added
    // before the cast to 32-bit pixels.
    return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s) +
                                       y * cairo_image_surface_get_stride(s))[x];
}

TEST(RenderSvgText, MapsTheViewBoxOntoTheCanvas) {
    // The right half of the viewBox is red; on a 40x40 canvas that is x 20..39.
    const std::string svg =
        "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'>"
        "<rect x='5' y='0' width='5' height='10' fill='#ff0000'/></svg>";
    cairo_surface_t* s = renderSvgText(svg, 40, 40, ".");
    EXPECT_EQ(cairo_image_surface_get_width(s), 40);
    // Pixels read as alpha, red, green, blue from the top byte down: this one is opaque red, and
    // the 0 below is canvas that nothing was drawn on.
    EXPECT_EQ(pixel(s, 30, 20), 0xffff0000u);
    EXPECT_EQ(pixel(s, 10, 20), 0u);
    cairo_surface_destroy(s);
}

TEST(RenderSvgText, RejectsBrokenInput) {
    EXPECT_THROW(renderSvgText("<svg xmlns='http://www.w3.org/2000/svg'><rect", 10, 10, "."),
                 std::runtime_error);
    // This markup is well formed, so it is the unfilled placeholder that has to be refused.
    EXPECT_THROW(renderSvgText("<svg xmlns='http://www.w3.org/2000/svg'>{{n}}</svg>", 10, 10, "."),
                 std::runtime_error);
    EXPECT_THROW(renderSvgText("<svg xmlns='http://www.w3.org/2000/svg'/>", 0, 10, "."), std::runtime_error);
}

TEST(Includes, InlineTheRootElementAcrossFoldersAndNest) {
    auto root = std::filesystem::temp_directory_path() / ("baker_include_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "heroes");
    std::filesystem::create_directories(root / "ui");
    // The prolog, comment and doctype have to be dropped, as only the root element may stand
    // inside another drawing. The nested path starts at the art root, not at the heroes folder.
    std::ofstream(root / "heroes" / "hero.svg")
        << "<?xml version='1.0'?>\n<!-- a hero -->\n<!DOCTYPE svg>\n"
           "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10' viewBox='0 0 10 10'>"
           "{{include:ui/dot.svg}}</svg>\n";
    std::ofstream(root / "ui" / "dot.svg")
        << "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'><rect width='10' height='10' "
           "fill='#00ff00'/></svg>";
    // This file includes itself, so expansion has to detect the cycle or it would never end.
    std::ofstream(root / "ui" / "loop.svg") << "<svg>{{include:ui/loop.svg}}</svg>";
    setArtRoot(root);

    std::string text = expandIncludes("<g>{{include:heroes/hero.svg}}</g>");
    EXPECT_EQ(text.find("<?xml"), std::string::npos);
    EXPECT_EQ(text.find("a hero"), std::string::npos);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(text.rfind("<g><svg", 0), 0u);
    EXPECT_NE(text.find("#00ff00"), std::string::npos);

    // The included figure renders where the including file puts it.
    cairo_surface_t* s = renderSvgText(
        "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 20 10'><g transform='translate(10 0)'>"
        "{{include:heroes/hero.svg}}</g></svg>",
        20, 10, (root / "ui").string());
    // The shift of 10 puts the figure at x 10 to 19 of the 20 pixel canvas, so 15 is green and 5
    // stays empty.
    EXPECT_EQ(pixel(s, 15, 5), 0xff00ff00u);
    EXPECT_EQ(pixel(s, 5, 5), 0u);
    cairo_surface_destroy(s);

    EXPECT_THROW(expandIncludes("{{include:ui/missing.svg}}"), std::runtime_error);
    EXPECT_THROW(expandIncludes("{{include:ui/loop.svg}}"), std::runtime_error);
    std::filesystem::remove_all(root);
    // The root outlives this test, so it is reset once its folder is gone.
    setArtRoot({});
}

}  // namespace
