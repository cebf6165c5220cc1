// The shipped level content against the game's code: every template of the level's folders loads, the
// template paths the character and the pools name exist, and the character's animator raises only events
// its receiver knows, at moments that let swings repeat.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/io/Resources.h"
#include "engine/io/SceneLoader.h"
#include "support/TestWorld.h"

namespace fs = std::filesystem;
using namespace engine;
using engine::test::TestWorld;

namespace {

/// Resource paths (without ".json") of every file under the named folders of the resources.
std::vector<std::string> TemplatesUnder(const std::vector<std::string>& folders) {
    std::vector<std::string> out;
    const fs::path root = fs::path(Resources::Root()) / "resources";
    for (const std::string& f : folders) {
        if (!fs::exists(root / f)) continue;
        for (const auto& e : fs::recursive_directory_iterator(root / f)) {
            if (!e.is_regular_file() || e.path().extension() != ".json") continue;
            std::string rel = fs::relative(e.path(), root).replace_extension("").generic_string();
            out.push_back(rel);
        }
    }
    return out;
}

nlohmann::json ReadJson(const std::string& resource) {
    std::ifstream in(fs::path(Resources::Root()) / "resources" / (resource + ".json"));
    return nlohmann::json::parse(in, nullptr, false);
}

}  // namespace

TEST(LevelContent, EveryTemplateOfTheLevelFoldersLoadsCleanly) {
    TestWorld world;
    const auto templates = TemplatesUnder({"Items", "Rocks", "Player", "Effects", "Levels"});
    ASSERT_GT(templates.size(), 20u) << "the level's folders were not found under " << Resources::Root();
    for (const std::string& t : templates) {
        const LoadResult r = SceneLoader::ValidateTemplate(t);
        EXPECT_TRUE(r.ok()) << t << ":\n" << r.Message();
    }
}

TEST(LevelContent, TemplatePathsNamedByTheCharacterAndThePoolsExist) {
    TestWorld world;
    std::vector<std::string> named = {"Items/Wood", "Items/stone", "Items/Heath", "Items/Coin", "NumCanvas"};
    // Trees and their wood pieces are pooled by the names of the game data's tree kinds.
    const nlohmann::json gd = ReadJson("game_data");
    ASSERT_TRUE(gd.contains("trees"));
    for (const auto& t : gd["trees"]) {
        const std::string kind = t.value("nameStr", "");
        named.push_back("Items/Tree/" + kind);
        named.push_back("Items/" + kind + "Wood");
    }
    // The character's own template fields.
    const nlohmann::json player = ReadJson("Player/Player");
    ASSERT_TRUE(player.is_object());
    for (const auto& c : player["components"]) {
        if (c.value("type", "") != "PlayerControl") continue;
        for (const char* field : {"bodystone", "bodywood", "flyRageUI", "flyRageUIfx"}) {
            ASSERT_TRUE(c.contains(field)) << field;
            named.push_back(c[field].get<std::string>());
        }
    }
    for (const std::string& t : named) {
        const LoadResult r = SceneLoader::ValidateTemplate(t);
        EXPECT_TRUE(r.ok()) << t << ":\n" << r.Message();
    }
}

TEST(LevelContent, TheCharactersClipsRaiseKnownEventsAtMomentsThatLetSwingsRepeat) {
    TestWorld world;
    std::string error;
    auto controller = AnimatorController::Load("Animators/Player", &error);
    ASSERT_TRUE(controller) << error;
    for (const char* b : {"Idle", "Walk", "Run"}) {
        const int i = controller->FindParameter(b);
        ASSERT_GE(i, 0) << b;
        EXPECT_EQ(controller->parameters[static_cast<size_t>(i)].type, AnimatorParameterType::Bool) << b;
    }
    for (const char* t : {"Slash", "Mining", "Atk", "Skill", "Die", "Row"}) {
        const int i = controller->FindParameter(t);
        ASSERT_GE(i, 0) << t;
        EXPECT_EQ(controller->parameters[static_cast<size_t>(i)].type, AnimatorParameterType::Trigger) << t;
    }

    const TypeInfo* receiver = TypeRegistry::Get().Find("PlayerAnimationEvent");
    ASSERT_NE(receiver, nullptr);
    SceneObject* character = SceneLoader::Instantiate("Player/Player");
    ASSERT_NE(character, nullptr);
    Transform* model = character->transform().Find("Model");
    ASSERT_NE(model, nullptr);

    std::vector<std::string> raised;
    for (const AnimatorState& s : controller->states) {
        ASSERT_TRUE(s.clip) << s.name;
        for (const AnimationCurve& c : s.clip->curves)
            EXPECT_TRUE(c.path.empty() || model->Find(c.path)) << s.name << ": no part \"" << c.path << "\" on the model";
        for (const AnimationEvent& e : s.clip->events) {
            EXPECT_NE(receiver->FindMethod(e.function), nullptr) << s.name << " raises unknown " << e.function;
            raised.push_back(e.function);
        }
    }
    for (const char* e : {"SlashStart", "Feeling", "Mining", "Attacking", "SlashEnd", "AttackStart", "AttackEnd",
                          "PlayerDie", "SkillHarm"})
        EXPECT_TRUE(std::find(raised.begin(), raised.end(), e) != raised.end()) << "no clip raises " << e;

    // A swing locks further swings at its start, lands its hit, and unlocks before the clip ends;
    // without the unlock the character would swing once and stand still.
    struct Swing {
        const char* state;
        const char* hit;
    };
    for (const Swing& w : {Swing{"Slash", "Feeling"}, Swing{"Mining", "Mining"}, Swing{"Atk", "Attacking"}}) {
        const int si = controller->FindState(w.state);
        ASSERT_GE(si, 0) << w.state;
        const AnimationClip& clip = *controller->states[static_cast<size_t>(si)].clip;
        EXPECT_FALSE(clip.loop) << w.state;
        float start = -1, hit = -1, end = -1;
        for (const AnimationEvent& e : clip.events) {
            if (e.function == "SlashStart") start = e.time;
            if (e.function == w.hit) hit = e.time;
            if (e.function == "SlashEnd") end = e.time;
        }
        EXPECT_TRUE(start >= 0 && start < hit && hit < end && end < clip.duration)
            << w.state << ": start " << start << ", hit " << hit << ", end " << end << ", clip " << clip.duration;
    }
}
