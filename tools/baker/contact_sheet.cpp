/*
 * Draws one group's rows as a grid of labelled cells and saves it as a PNG. Pictures are rendered
 * in parallel into a list that matches the rows by index, and the sheet is then painted on the
 * calling thread. The baker must have been loaded first, because its rows and manifest decide what
 * belongs to the group.
 */
#include "contact_sheet.hpp"

#include "job_pool.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <stdexcept>
#include <thread>

namespace {

// Cells repeat every 220 pixels and the picture box takes 200 of them, leaving a margin of 10 on
// each side. The label strip adds to the cell's height only.
constexpr int kCell = 220;
constexpr int kBox = 200;
constexpr int kLabel = 34;

}  // namespace

int ContactSheet::write(const Baker& baker, const std::string& group, const std::filesystem::path& out) {
    std::set<std::string> names;
    for (const auto& [name, g] : baker.manifest())
        if (g == group) names.insert(name);
    std::vector<const BakeRow*> rows;
    // One condition covers both meanings of a group, so a row that matches by folder and by
    // manifest still gets a single cell.
    for (const BakeRow& row : baker.rows())
        if (row.group == group || names.count(row.output)) rows.push_back(&row);
    if (rows.empty()) throw std::runtime_error("no bake row belongs to group '" + group + "'");

    // Slots stay null for sounds and copies, which later selects the text cell. Each job writes
    // only its own slot and the vector is never resized, so no lock is needed.
    std::vector<cairo_surface_t*> pictures(rows.size(), nullptr);
    std::vector<std::function<void()>> jobs;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i]->recipe == "svg" || rows[i]->recipe == "rig")
            jobs.emplace_back([&, i] { pictures[i] = baker.renderPicture(*rows[i]); });
    std::vector<std::string> failures = JobPool(std::max(1u, std::thread::hardware_concurrency())).run(jobs);
    // The first failure in job order ends the whole sheet. Pictures that did render are owned here
    // and have to be released before the throw.
    for (const std::string& f : failures)
        if (!f.empty()) {
            for (cairo_surface_t* p : pictures)
                if (p) cairo_surface_destroy(p);
            throw std::runtime_error(f);
        }

    // The factor 1.5 favours width. Ten rows give ceil(sqrt(15)) = 4 columns and (10 + 3) / 4 = 3
    // lines, so the sheet is 880 by 3 * 254 + 30 = 792. The 30 is the title strip.
    const int columns = std::min<int>(8, static_cast<int>(std::ceil(std::sqrt(rows.size() * 1.5))));
    const int lines = static_cast<int>((rows.size() + columns - 1) / columns);
    const int width = columns * kCell, height = lines * (kCell + kLabel) + 30;
    cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(sheet);
    cairo_set_source_rgb(cr, 0.16, 0.16, 0.18);
    cairo_paint(cr);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 16);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_move_to(cr, 10, 21);
    cairo_show_text(cr, (group + "  (" + std::to_string(rows.size()) + ")").c_str());

    for (size_t i = 0; i < rows.size(); ++i) {
        const double x0 = (i % columns) * kCell + 10, y0 = (i / columns) * (kCell + kLabel) + 30 + 10;
        std::string caption = rows[i]->output;
        if (cairo_surface_t* picture = pictures[i]) {
            const int w = cairo_image_surface_get_width(picture), h = cairo_image_surface_get_height(picture);
            // Fits the picture into the box and enlarges it at most twice. A 400x100 picture gets
            // 0.5 and becomes 200x50, placed 75 below the top of the box; a 50x50 one becomes
            // 100x100.
            const double scale =
                std::min({2.0, static_cast<double>(kBox) / w, static_cast<double>(kBox) / h});
            const double dw = w * scale, dh = h * scale;
            const double x = x0 + (kBox - dw) / 2, y = y0 + (kBox - dh) / 2;
            // A checkerboard shows which parts are transparent.
            for (int cy = 0; cy < dh; cy += 10)
                for (int cx = 0; cx < dw; cx += 10) {
                    double shade = ((cx / 10 + cy / 10) % 2) ? 0.55 : 0.45;
                    cairo_set_source_rgb(cr, shade, shade, shade);
                    // The last tiles are cut to the picture's edge: at a width of 95, the tile
                    // starting at 90 is 5 wide.
                    cairo_rectangle(cr, x + cx, y + cy, std::min(10.0, dw - cx), std::min(10.0, dh - cy));
                    cairo_fill(cr);
                }
            cairo_save(cr);
            cairo_translate(cr, x, y);
            cairo_scale(cr, scale, scale);
            cairo_set_source_surface(cr, picture, 0, 0);
            cairo_paint(cr);
            cairo_restore(cr);
            cairo_set_source_rgb(cr, 1.0, 0.8, 0.2);
            cairo_set_line_width(cr, 1);
            // The half-pixel offset puts the one-pixel line just outside the picture instead of
            // over its edge.
            cairo_rectangle(cr, x - 0.5, y - 0.5, dw + 1, dh + 1);
            cairo_stroke(cr);
            caption += std::to_string(w) + "x" + std::to_string(h);
            cairo_surface_destroy(picture);
        } else {
            cairo_set_source_rgb(cr, 0.3, 0.3, 0.34);
            cairo_rectangle(cr, x0, y0, kBox, kBox);
            cairo_fill(cr);
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_set_font_size(cr, 14);
            cairo_move_to(cr, x0 + 10, y0 + kBox / 2);
            cairo_show_text(
                cr, (rows[i]->recipe + " " + (rows[i]->args.empty() ? "" : rows[i]->args[0])).c_str());
        }
        // Long names would run into the next cell: clip each caption to its own column.
        cairo_save(cr);
        cairo_rectangle(cr, x0 - 4, y0 + kBox, kCell - 8, kLabel);
        cairo_clip(cr);
        cairo_set_source_rgb(cr, 0.92, 0.92, 0.92);
        cairo_set_font_size(cr, 11);
        cairo_move_to(cr, x0 - 4, y0 + kBox + 14);
        cairo_show_text(cr, rows[i]->output.c_str());
        cairo_set_source_rgb(cr, 0.7, 0.7, 0.7);
        cairo_move_to(cr, x0 - 4, y0 + kBox + 28);
        // The caption began as the output name, so cutting that length off leaves just the size,
        // or nothing for a text cell.
        cairo_show_text(cr, caption.substr(rows[i]->output.size()).c_str());
        cairo_restore(cr);
    }
    cairo_destroy(cr);
    cairo_status_t status = cairo_surface_write_to_png(sheet, out.c_str());
    // The status was saved first, so the sheet is released whether or not the write succeeded.
    cairo_surface_destroy(sheet);
    if (status != CAIRO_STATUS_SUCCESS) throw std::runtime_error("cannot write '" + out.string() + "'");
    return static_cast<int>(rows.size());
}
