// A picture's rectangle is its hit box, and children are placed in its pixels. So the frames of one
// character must share one canvas (a bite frame narrower than the walk can lose contact and cancel the
// bite), and pictures swapped on one sprite must share a size. This checks the baked assets by their real
// sizes, family by family, from the list of every file the game loads; and that the list names every file
// that the baker makes.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

struct Size {
    int width = 0, height = 0;
    bool operator==(const Size&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Size& s) {
    return out << s.width << "x" << s.height;
}

// The size in a PNG's header.
std::optional<Size> pngSize(const std::string& name) {
    std::ifstream in(std::string(QF_ASSET_DIR) + name, std::ios::binary);
    unsigned char header[24];
    if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return std::nullopt;
    auto be32 = [&](int at) {
        return int(uint32_t(header[at]) << 24 | uint32_t(header[at + 1]) << 16 |
                   uint32_t(header[at + 2]) << 8 | header[at + 3]);
    };
    return Size{be32(16), be32(20)};
}

// Every name of the manifest, by its group.
std::map<std::string, std::vector<std::string>> groups() {
    std::map<std::string, std::vector<std::string>> byGroup;
    std::ifstream in(QF_MANIFEST);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        auto tab = line.find('\t');
        if (tab == std::string::npos) continue;
        byGroup[line.substr(tab + 1)].push_back(line.substr(0, tab));
    }
    return byGroup;
}

std::vector<std::string> join(const std::map<std::string, std::vector<std::string>>& all,
                              const std::vector<std::string>& groupNames) {
    std::vector<std::string> names;
    for (const auto& g : groupNames) {
        auto it = all.find(g);
        EXPECT_NE(it, all.end()) << "no group " << g;
        if (it != all.end()) names.insert(names.end(), it->second.begin(), it->second.end());
    }
    return names;
}

// Every named picture has one size; returns it.
Size expectOneSize(const std::string& family, const std::vector<std::string>& names) {
    std::optional<Size> first;
    std::string firstName;
    for (const auto& name : names) {
        auto size = pngSize(name);
        if (!size) {
            ADD_FAILURE() << family << ": " << name << " is missing or not a PNG";
            continue;
        }
        if (!first) {
            first = size, firstName = name;
        } else {
            EXPECT_EQ(*size, *first) << family << ": " << name << " differs from " << firstName;
        }
    }
    return first.value_or(Size{});
}

struct Character {
    std::string name;
    std::vector<std::string> living, deaths;
};

TEST(AssetSizes, EveryCharacterKeepsOneCanvasAndItsDeathsOnlyWiden) {
    const auto all = groups();
    std::vector<Character> cast = {
        {"basic zombie",
         {"basic zombie walk", "basic zombie bite"},
         {"basic zombie death 1", "basic zombie death 2", "basic zombie death 3"}},
        {"ball thrower",
         {"ball thrower walk", "ball thrower throw"},
         {"ball thrower death 1", "ball thrower death 2", "ball thrower death 3"}},
        {"runner", {"runner zombie walk", "runner zombie bite"}, {"runner zombie death"}},
        {"volley", {"volley zombie walk"}, {"volley zombie death 1", "volley zombie death 2"}},
        {"shooter", {"shooter zombie walk"}, {"shooter zombie death"}},
        {"walker", {"walker zombie walk"}, {"walker zombie death"}},
        {"bomber", {"bomber zombie walk"}, {"bomber zombie death"}},
        {"boss 1", {"boss 1 run", "boss 1 bite"}, {"boss 1 death"}},
        {"boss 2", {"boss 2 run", "boss 2 shoot"}, {"boss 2 death"}},
        {"boss 3", {"boss 3 run", "boss 3 bite", "boss 3 shoot"}, {"boss 3 death"}},
        {"mech walk", {"mech hero walk"}, {}},
        {"mech left gun", {"mech hero left gun"}, {}},
        {"mech right gun", {"mech hero right gun"}, {}},
    };
    // A hero's body, weapon and saw layers lie on one canvas, the killed pose too.
    for (int hero = 1; hero <= 5; ++hero) {
        std::string h = "hero " + std::to_string(hero);
        cast.push_back({h,
                        {h + " idle", h + " walk", h + " weapon", h + " weapon firing", h + " saw cutting",
                         h + " killed", "mech hero shop preview"},
                        {}});
    }
    for (const auto& c : cast) {
        const Size living = expectOneSize(c.name, join(all, c.living));
        for (const auto& deathGroup : c.deaths) {
            for (const auto& name : join(all, {deathGroup})) {
                auto size = pngSize(name);
                ASSERT_TRUE(size) << name;
                EXPECT_EQ(size->height, living.height) << c.name << ": " << name;
                EXPECT_GE(size->width, living.width) << c.name << ": " << name;
                EXPECT_LE(size->width, living.width + 100) << c.name << ": " << name;
            }
        }
    }
}

TEST(AssetSizes, PicturesSwappedOnOneSpriteShareASize) {
    const auto all = groups();
    // Groups whose members all take turns on one sprite.
    for (const auto& group :
         {"combo number", "quest badge", "effect blood pool", "reward", "effect blood splash"}) {
        expectOneSize(group, join(all, {group}));
    }
    expectOneSize("quest icons", join(all, {"quest icon done", "quest icon not done"}));
    const std::vector<std::vector<std::string>> pairs = {
        {"Gun_Green_1.png", "Gun_Green_1_Back.png"},
        {"Gun_Red_3.png", "Gun_Red_3_Back.png"},
        {"Gun_SkyBlue_2.png", "Gun_SkyBlue_2_Back.png"},
        {"Gun_Violate_4.png", "Gun_Violate_4_Back.png"},
        {"Gun_Yellow_5.png", "Gun_Yellow_5_Back.png"},
        {"Gun_Cutter_0.png", "Gun_Green_1.png"},
        {"Commando_1.png", "Commando_2.png", "Commando_3.png", "Commando_4.png", "Commando_5.png",
         "Commando_Back_W_1.png", "Commando_Back_W_2.png", "Commando_Back_W_3.png", "Commando_Back_W_5.png",
         "Robot_6.png", "Robot_Back_W_6.png"},
        {"Buy.png", "Buy_Back.png", "Lock_Back.png", "Done.png"},
        {"BT_Sound_On.png", "BT_Sound_Off.png"},
        {"Sound_On.png", "Sound_Off.png"},
        {"Bord_Star__1.png", "Bord_Star__2.png", "Bord_Star__3.png"},
        {"Scrolbar_Green-ipad.png", "Scrolbar_Red-ipad.png", "Scrolbar_Black-ipad.png"},
        {"Boss_Line_Red-ipad.png", "Boss_Line_Black-ipad.png"},
    };
    for (const auto& names : pairs) expectOneSize(names.front(), names);
}

// Every baked file is one that the game loads by its name (a particle's picture, named in its description,
// among them), so the list names it.
TEST(AssetList, NamesEveryBakedFile) {
    std::set<std::string> listed;
    for (const auto& [group, names] : groups()) listed.insert(names.begin(), names.end());
    std::vector<std::string> unlisted;
    for (const auto& entry : std::filesystem::directory_iterator(QF_ASSET_DIR)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with('.') && !listed.contains(name)) unlisted.push_back(name);
    }
    EXPECT_EQ(unlisted, std::vector<std::string>{});
}

}  // namespace
