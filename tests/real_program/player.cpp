// The eyes and the fighting hands of the real-program test's player. It looks at the game's window and
// knows what it shows by colour: the hero by his skin, zombies by their green skin, the game's green and
// blue buttons, and the OK button of a message box. Points are the game's design space (1024 x 768, origin at
// the bottom left, as the window fills it), at the places where the game puts its pictures.
//
//   player look WINDOW    prints "hero X Y" (when the hero is in sight), "zombie X Y" for each zombie,
//                         "button X Y" for each green button and "blue X Y" for each blue one in sight
//                         (the main menu's music button while the music is on, for one), and "message X Y"
//                         for the OK button of a message that the game shows over the window
//   player fight WINDOW   holds Space (the saw) and walks the hero up or down with the arrow keys onto the
//                         lane of the zombie coming next, until it is stopped (SIGTERM or SIGINT), then lets
//                         go of every key; prints what it sees each time it walks the hero, and once a
//                         second. Space stays held under a message over the window, and is pressed anew once
//                         the message is gone: a key held when a message came no longer acts after it
//
// The zombies take their lanes at random and a hero who stays where he starts meets only two of the five,
// so a player who does not move can lose Level 1 without a kill. Keys go to the window with the focus, as
// the player's keyboard does (XTest, the way xdotool sends them). Exits non-zero when the window cannot be
// read.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

namespace {

struct Rgb {
    int r, g, b;
};

// The colours, with room for the rounding of either way the game draws. The two greens part at g - r:
// the zombies' skin is a yellowish green, the buttons' a strong one.
bool zombieSkin(Rgb c) {
    return c.g > 100 && c.g - c.r > 25 && c.g - c.r < 53 && c.g - c.b > 50;
}
bool buttonGreen(Rgb c) {
    return c.g > 90 && c.g - c.r >= 55 && c.g - c.b > 60;
}
bool buttonBlue(Rgb c) {
    return c.b > 140 && c.b - c.r > 90 && c.b - c.g > 40;
}
// The message box's OK button is one flat orange, and nothing else in the game is drawn in it over so much.
bool messageOk(Rgb c) {
    return std::abs(c.r - 205) <= 8 && std::abs(c.g - 125) <= 8 && std::abs(c.b - 45) <= 8;
}
bool heroSkin(Rgb c) {
    return c.r > 150 && c.r - c.g >= 30 && c.r - c.g <= 80 && c.g - c.b >= 30 && c.g - c.b <= 65;
}

// The game draws a picture about its middle. A zombie's green (head and arms) lies this far above its
// middle; the hero's skin (face and hands) about on his.
constexpr int kZombieGreenAbove = 30;

struct Point {
    int x, y;
};

// 8 x 8 pixel cells that hold some of a colour, joined with their eight neighbours into blobs.
class Blobs {
  public:
    struct Blob {
        double x = 0, y = 0;  // the mean of its pixels, window pixels
        long pixels = 0;
    };

    Blobs(int width, int height) : columns_((width + 7) / 8), rows_((height + 7) / 8) {
        cells_.resize(size_t(columns_) * rows_);
    }

    void add(int x, int y) {
        Cell& cell = cells_[size_t(y / 8) * columns_ + x / 8];
        cell.x += x, cell.y += y, ++cell.pixels;
    }

    std::vector<Blob> blobs() {
        std::vector<Blob> found;
        for (size_t start = 0; start < cells_.size(); ++start) {
            if (!cells_[start].pixels || cells_[start].seen) continue;
            Blob blob;
            std::vector<size_t> open{start};
            cells_[start].seen = true;
            while (!open.empty()) {
                const size_t at = open.back();
                open.pop_back();
                const Cell& cell = cells_[at];
                blob.x += cell.x, blob.y += cell.y, blob.pixels += cell.pixels;
                const int column = int(at % columns_), row = int(at / columns_);
                for (int r = std::max(row - 1, 0); r <= std::min(row + 1, rows_ - 1); ++r) {
                    for (int c = std::max(column - 1, 0); c <= std::min(column + 1, columns_ - 1); ++c) {
                        Cell& next = cells_[size_t(r) * columns_ + c];
                        if (next.pixels && !next.seen)
                            next.seen = true, open.push_back(size_t(r) * columns_ + c);
                    }
                }
            }
            blob.x /= double(blob.pixels), blob.y /= double(blob.pixels);
            found.push_back(blob);
        }
        return found;
    }

  private:
    struct Cell {
        double x = 0, y = 0;
        long pixels = 0;
        bool seen = false;
    };
    int columns_, rows_;
    std::vector<Cell> cells_;
};

struct Sight {
    std::optional<Point> hero;
    std::vector<Point> zombies, buttons, blues, messages;
};

int channel(unsigned long pixel, unsigned long mask) {
    int shift = 0;
    while (mask && !(mask & 1)) mask >>= 1, ++shift;
    return mask ? int(((pixel >> shift) & mask) * 255 / mask) : 0;
}

int median(std::vector<int>& values) {
    std::nth_element(values.begin(), values.begin() + long(values.size() / 2), values.end());
    return values[values.size() / 2];
}

std::optional<Sight> look(Display* display, Window window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) return std::nullopt;
    const int width = attributes.width, height = attributes.height;
    XImage* image = XGetImage(display, window, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!image) return std::nullopt;

    // Every other pixel of every other row is plenty for figures of a hundred pixels and more.
    constexpr int kStride = 2;
    Blobs zombies(width, height), buttons(width, height), blues(width, height), messages(width, height);
    std::vector<int> heroX, heroY;
    const bool direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst;
    for (int y = 0; y < height; y += kStride) {
        const auto* row = reinterpret_cast<const uint32_t*>(image->data + long(y) * image->bytes_per_line);
        for (int x = 0; x < width; x += kStride) {
            const unsigned long pixel = direct ? row[x] : XGetPixel(image, x, y);
            const Rgb c{channel(pixel, image->red_mask), channel(pixel, image->green_mask),
                        channel(pixel, image->blue_mask)};
            if (zombieSkin(c)) zombies.add(x, y);
            if (buttonGreen(c)) buttons.add(x, y);
            if (buttonBlue(c)) blues.add(x, y);
            if (messageOk(c)) messages.add(x, y);
            if (heroSkin(c)) heroX.push_back(x), heroY.push_back(y);
        }
    }
    XDestroyImage(image);

    auto design = [&](double x, double y) {
        return Point{int(x * 1024 / width), int((height - y) * 768 / height)};
    };
    // Blobs smaller than this are a picture coming into sight, or a few pixels of a like colour.
    const long least = 150L * width / 1024 * height / 768 / (kStride * kStride);
    Sight sight;
    // The hero is one figure: the middle of all of his skin, taken as medians so that stray pixels of a like
    // colour elsewhere do not move it.
    if (long(heroX.size()) >= least) sight.hero = design(median(heroX), median(heroY));
    for (const Blobs::Blob& blob : zombies.blobs()) {
        if (blob.pixels < least) continue;
        Point at = design(blob.x, blob.y);
        sight.zombies.push_back({at.x, at.y - kZombieGreenAbove});
    }
    for (auto [blobs, seen] : {std::pair{&buttons, &sight.buttons}, std::pair{&blues, &sight.blues},
                               std::pair{&messages, &sight.messages}}) {
        for (const Blobs::Blob& blob : blobs->blobs())
            if (blob.pixels >= least) seen->push_back(design(blob.x, blob.y));
    }
    return sight;
}

void print(const Sight& sight, FILE* out) {
    if (sight.hero) std::fprintf(out, "hero %d %d\n", sight.hero->x, sight.hero->y);
    for (Point z : sight.zombies) std::fprintf(out, "zombie %d %d\n", z.x, z.y);
    for (Point b : sight.buttons) std::fprintf(out, "button %d %d\n", b.x, b.y);
    for (Point b : sight.blues) std::fprintf(out, "blue %d %d\n", b.x, b.y);
    for (Point m : sight.messages) std::fprintf(out, "message %d %d\n", m.x, m.y);
}

volatile std::sig_atomic_t stopped = 0;

// The keyboard: each key pressed at most once, and every key let go at the end.
class Keys {
  public:
    explicit Keys(Display* display) : display_(display) {}
    ~Keys() {
        for (KeySym key : held_) send(key, false);
    }
    void press(KeySym key) {
        if (std::find(held_.begin(), held_.end(), key) != held_.end()) return;
        send(key, true);
        held_.push_back(key);
    }
    void release(KeySym key) {
        if (std::erase(held_, key)) send(key, false);
    }

  private:
    void send(KeySym key, bool down) {
        XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, key), down, CurrentTime);
        XFlush(display_);
    }
    Display* display_;
    std::vector<KeySym> held_;
};

int fight(Display* display, Window window) {
    std::signal(SIGTERM, [](int) { stopped = 1; });
    std::signal(SIGINT, [](int) { stopped = 1; });
    Keys keys(display);
    keys.press(XK_space);
    const auto start = std::chrono::steady_clock::now();
    auto lastReport = start - std::chrono::seconds(1);
    bool messageShown = false;
    while (!stopped) {
        std::optional<Sight> sight = look(display, window);
        if (!sight) return 1;
        // A message over the field takes the saw from the game, Space held or not: once it is gone, Space
        // is let go and pressed again, as a player does whose saw stopped.
        if (!sight->messages.empty()) {
            messageShown = true;
        } else if (messageShown) {
            messageShown = false;
            std::printf("the message is gone: Space pressed again\n");
            keys.release(XK_space);
            // A press at once after the release would be taken for the key's own repeat.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            keys.press(XK_space);
        }
        // The zombie coming next: the nearest one that has not walked past the hero. The saw meets a zombie
        // whose lane lies within some 100 units of the hero, so near is near enough; and while one that near
        // is at the hero, he stands and cuts it rather than going for another.
        std::optional<Point> next;
        if (sight->hero) {
            const Point hero = *sight->hero;
            for (Point z : sight->zombies) {
                if (z.x <= hero.x + 40) continue;  // walked past him
                if (z.x < hero.x + 200 && std::abs(z.y - hero.y) < 80) {
                    next = z;  // at the saw
                    break;
                }
                if (!next || z.x < next->x) next = z;
            }
        }
        // The hero walks 4 units a game step, 240 a second at most: each press lasts as long as he needs to
        // cover the gap at that speed, and the next look tells how far he got, so a slow game never takes him
        // past.
        const int gap = next ? next->y - sight->hero->y : 0;
        const KeySym key = gap > 0 ? XK_Up : XK_Down;
        const auto now = std::chrono::steady_clock::now();
        if (std::abs(gap) > 25 || now - lastReport >= std::chrono::seconds(1)) {
            lastReport = now;
            std::printf("%.1f s: hero at ", std::chrono::duration<double>(now - start).count());
            if (sight->hero)
                std::printf("%d %d", sight->hero->x, sight->hero->y);
            else
                std::printf("(not in sight)");
            if (next) std::printf(", the zombie coming next at %d %d", next->x, next->y);
            std::printf(", %s\n",
                        std::abs(gap) > 25 ? (key == XK_Up ? "going up" : "going down") : "standing");
            std::fflush(stdout);
        }
        if (std::abs(gap) > 25) {
            keys.press(key);
            std::this_thread::sleep_for(std::chrono::duration<double>(std::min(std::abs(gap) / 240.0, 0.5)));
            keys.release(key);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "look") && std::strcmp(argv[1], "fight"))) {
        std::fprintf(stderr, "usage: %s look|fight WINDOW\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "player: cannot open the display\n");
        return 1;
    }
    const Window window = std::strtoul(argv[2], nullptr, 0);
    int status = 0;
    if (!std::strcmp(argv[1], "fight")) {
        status = fight(display, window);
    } else if (std::optional<Sight> sight = look(display, window)) {
        print(*sight, stdout);
    } else {
        status = 1;
    }
    if (status) std::fprintf(stderr, "player: cannot read window %s\n", argv[2]);
    XCloseDisplay(display);
    return status;
}
