// The shipped level content against the game's code: every template of the level's folders loads, the
// template paths the character and the pools name exist, the templates carry the parts, tags and
// references the game's components look for, and the character's animator raises only events its
// receiver knows, at moments that let swings repeat.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/io/Resources.h"
#include "engine/io/SceneLoader.h"
#include "engine/nav/GridGraph.h"
#include "engine/nav/NavGrid.h"
#include "engine/nav/NavGridArea.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/BlobShadow.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleEmitter.h"
#include "game/flow/GameScene.h"
#include "game/flow/GameTypes.h"
#include "game/flow/LevelControl.h"
#include "game/hud/ShowValue.h"
#include "game/player/AtkArea.h"
#include "game/player/PlayerAnimationEvent.h"
#include "game/player/PlayerControl.h"
#include "game/player/UltimateSkill.h"
#include "game/resources/Coin.h"
#include "game/resources/DropStone.h"
#include "game/resources/Heath.h"
#include "game/resources/Stone.h"
#include "game/resources/Tree.h"
#include "game/resources/TreeSpawner.h"
#include "game/resources/Wood.h"
#include "support/TestWorld.h"

namespace fs = std::filesystem;
using namespace engine;
using namespace game;
using engine::test::TestWorld;

namespace {

/// Resource paths (without ".json") of every file under the named folders of the resources.
std::vector<std::string> TemplatesUnder(const std::vector<std::string>& folders) {
    // Holds paths relative to the resources root, in whatever order the directory walk yields
    // them, so callers must not rely on a sorted list.
    std::vector<std::string> out;
    const fs::path root = fs::path(Resources::Root()) / "resources";
    for (const std::string& f : folders) {
        // A folder that does not exist adds nothing and raises no error. Callers therefore check
        // the size of the result before looping over it.
        if (!fs::exists(root / f)) continue;
        for (const auto& e : fs::recursive_directory_iterator(root / f)) {
            if (!e.is_regular_file() || e.path().extension() != ".json") continue;
            // The result has the form the loader takes: a file at
            // resources/Items/Tree/TreeMid.json becomes "Items/Tree/TreeMid". generic_string keeps
            // the separators as forward slashes on every platform.
            std::string rel = fs::relative(e.path(), root).replace_extension("").generic_string();
            out.push_back(rel);
        }
    }
    return out;
}

// Parses with exceptions turned off: a missing or malformed file gives a discarded JSON value
// instead of a throw. On such a value contains() and is_object() are false, which is how the
// callers notice the failure, so test one of them before indexing.
nlohmann::json ReadJson(const std::string& resource) {
    std::ifstream in(fs::path(Resources::Root()) / "resources" / (resource + ".json"));
    return nlohmann::json::parse(in, nullptr, false);
}

// Finds the first collider of the object whose isTrigger equals the flag. Despite the name,
// passing false asks for a solid collider. Returns null when there is no match.
Collider* TriggerOn(const SceneObject& o, bool trigger) {
    std::vector<Collider*> all;
    o.GetComponents(all);
    for (Collider* c : all)
        if (c->isTrigger == trigger) return c;
    return nullptr;
}

/// An effect object shows a particle burst, on itself or on a part of it.
bool IsEffect(const SceneObject* o) {
    // Null is accepted and counts as no effect, so an unset reference can be passed straight in.
    // The true argument also searches inactive parts, because an effect may be hidden until it is
    // played.
    return o && o->GetComponentInChildren<ParticleEmitter>(true) != nullptr;
}

/// Blob shadows that would still be drawn under `root` (active objects only).
int ActiveShadows(const SceneObject& root) {
    std::vector<BlobShadow*> all;
    root.GetComponentsInChildren(all, false);
    return static_cast<int>(all.size());
}

}  // namespace

TEST(LevelContent, EveryTemplateOfTheLevelFoldersLoadsCleanly) {
    TestWorld world;
    const auto templates = TemplatesUnder({"Items", "Rocks", "Player", "Effects", "Levels", "Beasts", "Ship"});
    // Missing folders are skipped silently, so without this floor the loop below could run over
    // nothing and pass. The floor applies to all the folders together, not to each one.
    ASSERT_GT(templates.size(), 20u) << "the level's folders were not found under " << Resources::Root();
    for (const std::string& t : templates) {
        // Failures are only expected, not asserted, so one run lists every broken template with
        // its own message.
        const Result<void> r = SceneLoader::ValidateTemplate(t);
        EXPECT_TRUE(r.ok()) << t << ":\n" << r.Message();
    }
}

// Gathers template paths from three sources (a fixed list, the tree kinds of the game data and the
// fields of the character's component) and validates them all in one loop at the end.
TEST(LevelContent, TemplatePathsNamedByTheCharacterAndThePoolsExist) {
    TestWorld world;
    std::vector<std::string> named = {"Items/Wood", "Items/stone", "Items/Heath", "Items/Coin", "NumCanvas"};
    // Trees and their wood pieces are pooled by the names of the game data's tree kinds.
    const nlohmann::json gd = ReadJson("game_data");
    // Stops here if game_data could not be read or has no tree list; indexing a constant JSON
    // object by a key it lacks is undefined.
    ASSERT_TRUE(gd.contains("trees"));
    // Each kind yields two paths by joining strings: "TreeMid" gives "Items/Tree/TreeMid" and
    // "Items/TreeMidWood". Renaming a kind in the data therefore means renaming both templates.
    for (const auto& t : gd["trees"]) {
        const std::string kind = t.value("nameStr", "");
        named.push_back("Items/Tree/" + kind);
        named.push_back("Items/" + kind + "Wood");
    }
    // The character's own template fields.
    const nlohmann::json player = ReadJson("Player/Player");
    ASSERT_TRUE(player.is_object());
    for (const auto& c : player["components"]) {
        // Only the PlayerControl entry holds the fields read below; the other components of the
        // character are passed over.
        if (c.value("type", "") != "PlayerControl") continue;
        for (const char* field : {"bodystone", "bodywood", "flyRageUI", "flyRageUIfx"}) {
            // The key has to be proved present first, because c is constant and reading an absent
            // key from it is undefined.
            ASSERT_TRUE(c.contains(field)) << field;
            named.push_back(c[field].get<std::string>());
        }
    }
    for (const std::string& t : named) {
        const Result<void> r = SceneLoader::ValidateTemplate(t);
        EXPECT_TRUE(r.ok()) << t << ":\n" << r.Message();
    }
}

// Checks the controller in three passes: parameter types, then the curves and events of every
// state's clip, then the order of events inside the three swing clips. No time is simulated; it
// reads the loaded data alone.
TEST(LevelContent, TheCharactersClipsRaiseKnownEventsAtMomentsThatLetSwingsRepeat) {
    TestWorld world;
    const Result<std::shared_ptr<const AnimatorController>> loaded = AnimatorController::Load("Animators/Player");
    ASSERT_TRUE(loaded) << loaded.Message();
    // A reference into the loaded result, so that result has to outlive every use of the
    // controller below.
    const std::shared_ptr<const AnimatorController>& controller = *loaded;
    for (const char* b : {"Idle", "Walk", "Run"}) {
        const int i = controller->FindParameter(b);
        // The look-up returns an index, and a negative one means not found. It must be ruled out
        // before the cast to size_t, which would turn -1 into a huge index.
        ASSERT_GE(i, 0) << b;
        EXPECT_EQ(controller->parameters[static_cast<size_t>(i)].type, AnimatorParameterType::Bool) << b;
    }
    // These must be triggers, not bools, since the game fires them once with SetTrigger and does
    // not hold them as it does the three above.
    for (const char* t : {"Slash", "Mining", "Atk", "Skill", "Die", "Row"}) {
        const int i = controller->FindParameter(t);
        ASSERT_GE(i, 0) << t;
        EXPECT_EQ(controller->parameters[static_cast<size_t>(i)].type, AnimatorParameterType::Trigger) << t;
    }

    // Clip events name their method by a string, which the compiler cannot check. The registered
    // type is asked instead whether it has a method of that name.
    const TypeInfo* receiver = TypeRegistry::Get().Find("PlayerAnimationEvent");
    ASSERT_NE(receiver, nullptr);
    SceneObject* character = SceneLoader::Instantiate("Player/Player");
    ASSERT_NE(character, nullptr);
    // Curve paths are looked up from this part, not from the root of the character, so moving or
    // renaming it affects every clip.
    Transform* model = character->transform().Find("Model");
    ASSERT_NE(model, nullptr);

    // Collects the event names of all states together; the check after the loop asks only that
    // some clip raises each event, not which one.
    std::vector<std::string> raised;
    for (const AnimatorState& s : controller->states) {
        // The clip is dereferenced right below, so a state without one has to end the test here.
        ASSERT_TRUE(s.clip) << s.name;
        for (const AnimationCurve& c : s.clip->curves)
            EXPECT_TRUE(c.path.empty() || model->Find(c.path))
                << s.name << ": no part \"" << c.path << "\" on the model";
        for (const AnimationEvent& e : s.clip->events) {
            EXPECT_NE(receiver->FindMethod(e.function), nullptr)
                << s.name << " raises unknown " << e.function;
            raised.push_back(e.function);
        }
    }
    for (const char* e : {"SlashStart", "Feeling", "Mining", "Attacking", "SlashEnd", "AttackStart",
                          "AttackEnd", "PlayerDie", "SkillHarm"})
        EXPECT_TRUE(std::find(raised.begin(), raised.end(), e) != raised.end()) << "no clip raises " << e;

    // A swing locks further swings at its start, lands its hit, and unlocks before the clip ends;
    // without the unlock the character would swing once and stand still.
    struct Swing {
        const char* state;
        // The event that lands the blow. It differs from swing to swing, while SlashStart and
        // SlashEnd are shared by all three.
        const char* hit;
    };
    for (const Swing& w : {Swing{"Slash", "Feeling"}, Swing{"Mining", "Mining"}, Swing{"Atk", "Attacking"}}) {
        const int si = controller->FindState(w.state);
        // Guards the index against a state that was not found, as with the parameters above.
        ASSERT_GE(si, 0) << w.state;
        const AnimationClip& clip = *controller->states[static_cast<size_t>(si)].clip;
        EXPECT_FALSE(clip.loop) << w.state;
        // -1 stands for an event that was not found. If a clip raises the same event twice, the
        // later entry in its list overwrites the earlier one.
        float start = -1, hit = -1, end = -1;
        for (const AnimationEvent& e : clip.events) {
            if (e.function == "SlashStart") start = e.time;
            if (e.function == w.hit) hit = e.time;
            if (e.function == "SlashEnd") end = e.time;
        }
        // The chain also catches missing events: an absent start fails the first test, and an
        // absent hit or end is -1 and falls below the one before it. With start 0.1, hit 0.4, end
        // 0.7 and a clip of 0.9 it holds; an end at exactly 0.9 fails, because the unlock must
        // come strictly before the clip is over.
        EXPECT_TRUE(start >= 0 && start < hit && hit < end && end < clip.duration)
            << w.state << ": start " << start << ", hit " << hit << ", end " << end << ", clip "
            << clip.duration;
    }
}

// Walks from the root through the references PlayerControl holds. Pointers that are dereferenced
// later are asserted; the rest are only expected, so one run reports as many missing parts as it
// can.
TEST(LevelContent, TheCharacterCarriesThePartsItsComponentsLookFor) {
    TestWorld world;
    SceneObject* root = SceneLoader::Instantiate("Player/Player");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->tag(), "Player");
    auto* pc = root->GetComponent<PlayerControl>();
    ASSERT_NE(pc, nullptr);
    EXPECT_NE(root->GetComponent<Rigidbody>(), nullptr) << "the root moves as one body";
    Collider* pickup = TriggerOn(*root, true);
    ASSERT_NE(pickup, nullptr) << "no pickup trigger on the root";
    // Thrown stones come to rest with their centre on the ground and wood 0.2 above it: the trigger
    // must hold both heights, not merely graze them.
    if (auto* box = dynamic_cast<BoxCollider*>(pickup)) {
        // The box reaches half its height to either side of its centre: a centre at 0.5 with a
        // height of 1.2 spans -0.1 to 1.1 and passes. Both figures are in the box's own space,
        // with the root's origin taken as ground level.
        const float bottom = box->center.y - box->size.y / 2, top = box->center.y + box->size.y / 2;
        EXPECT_LT(bottom, 0.0f);
        EXPECT_GT(top, 0.2f);
    }

    Transform* body = root->transform().Find("PlayerBody");
    ASSERT_NE(body, nullptr);
    // The false argument asks for a collider that is not a trigger; the attack area below needs
    // the opposite.
    EXPECT_NE(TriggerOn(body->gameObject(), false), nullptr) << "PlayerBody needs a solid collider";
    Transform* area = root->transform().Find("AtkArea");
    ASSERT_NE(area, nullptr);
    EXPECT_NE(TriggerOn(area->gameObject(), true), nullptr);
    EXPECT_NE(area->gameObject().GetComponent<AtkArea>(), nullptr);

    ASSERT_TRUE(pc->modle.Get());
    SceneObject& model = pc->modle.Get()->gameObject();
    // Compares addresses, so it is not enough that some animator is set: it must be the one on the
    // model object itself.
    EXPECT_EQ(pc->m_animator.Get(), model.GetComponent<Animator>());
    ASSERT_TRUE(pc->animationEvent.Get());
    EXPECT_EQ(&pc->animationEvent.Get()->gameObject(), &model)
        << "clip events reach the animator's own object";
    // The link has to lead back to this very PlayerControl, or the events of the clips would act
    // on another character or on none.
    EXPECT_EQ(pc->animationEvent.Get()->control.Get(), pc);

    ASSERT_TRUE(pc->skill.Get());
    EXPECT_EQ(pc->skill.Get()->transform().parent(), &root->transform())
        << "the skill's object hangs from the root";
    ASSERT_TRUE(IsEffect(pc->skill.Get()->skillFx.Get()));
    // The skill's effect stays shown for the seconds the rage drains; one burst would leave it empty.
    EXPECT_GT(pc->skill.Get()->skillFx.Get()->GetComponentInChildren<ParticleEmitter>(true)->rate, 0.0f);

    for (auto* t : {pc->collectWood.Get(), pc->woodFlyPos.Get(), pc->numbers.Get()}) {
        // Each is dereferenced on the next line, so an unset reference must stop the test first.
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(t->IsChildOf(root->transform())) << t->gameObject().name();
    }
    // Drops fly to a point the pickup trigger cannot see again, above the stack holder.
    EXPECT_GT(pc->woodFlyPos.Get()->position().y, pc->collectWood.Get()->position().y);
    EXPECT_TRUE(pc->showValue.Get());

    struct Fx {
        const char* name;
        SceneObject* fx;
    };
    for (const Fx& f : {Fx{"novaFx", pc->novaFx.Get()}, Fx{"pickCoinFx", pc->pickCoinFx.Get()},
                        Fx{"pickHeathFx", pc->pickHeathFx.Get()}, Fx{"hitFx", pc->hitFx.Get()},
                        Fx{"bloodFx", pc->bloodFx.Get()}})
        EXPECT_TRUE(IsEffect(f.fx)) << f.name << " is not an effect object of the character";

    Collider* axe = pc->pickCollider.Get();
    // Asserted because the two checks below read through the pointer.
    ASSERT_NE(axe, nullptr);
    EXPECT_TRUE(axe->gameObject().transform().IsChildOf(model.transform()))
        << "the axe collider swings with the model";
    EXPECT_FALSE(axe->enabled()) << "the axe collider is on only during attack swings";
}

// Ties together three spellings of each tree kind: the name in the game data, the template paths
// built from it, and the name TreeTypeName gives for the type stored on the tree and on its wood.
TEST(LevelContent, TreeKindsAndTheirWoodCarryWhatTheTreesAndPickupsExpect) {
    TestWorld world;
    const nlohmann::json gd = ReadJson("game_data");
    ASSERT_TRUE(gd.contains("trees"));
    // Adding or removing a tree kind in the game data means changing this number along with the
    // templates.
    ASSERT_EQ(gd["trees"].size(), 3u);
    for (const auto& t : gd["trees"]) {
        const std::string kind = t.value("nameStr", "");
        SCOPED_TRACE(kind);
        SceneObject* tree = SceneLoader::Instantiate("Items/Tree/" + kind);
        ASSERT_NE(tree, nullptr);
        EXPECT_EQ(tree->tag(), "Tree");
        EXPECT_NE(tree->GetComponent<Collider>(), nullptr) << "cutters find the tree by its own collider";
        auto* tr = tree->GetComponent<Tree>();
        ASSERT_NE(tr, nullptr);
        EXPECT_EQ(TreeTypeName(tr->type), kind) << "the tree would drop another kind's wood";
        ASSERT_FALSE(tr->trunkList.empty());
        // Segments must be the first children, in the same order as trunkList: with three segments
        // they are children 0, 1 and 2, and other parts such as the leaf may only follow them.
        const auto& kids = tree->transform().children();
        for (size_t i = 0; i < tr->trunkList.size(); ++i) {
            // The list can be longer than the children, so the index is checked before it is used
            // on them.
            ASSERT_LT(i, kids.size());
            EXPECT_EQ(tr->trunkList[i].Get(), &kids[i]->gameObject())
                << "segment " << i << " is not child " << i;
        }
        ASSERT_TRUE(tr->leaf.Get());
        EXPECT_NE(tr->leaf.Get()->GetComponent<Renderer>(), nullptr);
        EXPECT_NE(tr->leaf.Get()->GetComponent<Rigidbody>(), nullptr);
        EXPECT_TRUE(tr->translucent);
        ASSERT_TRUE(tr->leafFx.Get());
        const auto& fx = tr->leafFx.Get()->transform().children();
        // Extra bursts are allowed, but fewer bursts than segments would leave some segment
        // without one.
        EXPECT_GE(fx.size(), tr->trunkList.size()) << "one leaf burst per segment";
        for (Transform* f : fx) EXPECT_TRUE(IsEffect(&f->gameObject())) << f->gameObject().name();

        SceneObject* wood = SceneLoader::Instantiate("Items/" + kind + "Wood");
        ASSERT_NE(wood, nullptr);
        EXPECT_EQ(wood->tag(), "Wood");
        auto* w = wood->GetComponent<Wood>();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(TreeTypeName(w->woodType), kind) << "the piece would go back to another kind's pool";
        EXPECT_NE(wood->GetComponent<Collider>(), nullptr) << "the pickup trigger could not see it";
    }
}

TEST(LevelContent, DropTemplatesCarryTheTagsThePickupTriggerAccepts) {
    TestWorld world;
    struct Drop {
        const char* path;
        const char* tag;
        // A plain function pointer, so the checks in the table must be lambdas without captures.
        // Each one tests for a different component type, which a data field could not express.
        bool (*has)(const SceneObject&);
        bool collider;  // pieces lying on the ground must be seen by the pickup trigger
    };
    const Drop drops[] = {
        {"Items/stone", "Gravel", [](const SceneObject& o) { return o.GetComponent<DropStone>() != nullptr; },
         true},
        {"Items/Heath", "Heath", [](const SceneObject& o) { return o.GetComponent<Heath>() != nullptr; },
         true},
        {"Items/Coin", "Coin", [](const SceneObject& o) { return o.GetComponent<Coin>() != nullptr; }, true},
        // The carried pieces only fly to receivers.
        {"Items/Wood", "Wood", [](const SceneObject& o) { return o.GetComponent<Wood>() != nullptr; }, false},
        {"Items/BodyStone", "Gravel",
         [](const SceneObject& o) { return o.GetComponent<DropStone>() != nullptr; }, false},
    };
    for (const Drop& d : drops) {
        SCOPED_TRACE(d.path);
        SceneObject* o = SceneLoader::Instantiate(d.path);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->tag(), d.tag);
        EXPECT_TRUE(d.has(*o));
        // Drops that lie on the ground need a collider. Carried ones may have none at all or one
        // that is switched off; both pass.
        if (d.collider) {
            EXPECT_NE(o->GetComponent<Collider>(), nullptr);
        } else if (Collider* c = o->GetComponent<Collider>()) {
            // A carried piece must never become a pickup again inside the character's own trigger.
            EXPECT_FALSE(c->enabled());
        }
    }
}

TEST(LevelContent, RocksShowTheirStagesOneByOneAndLeaveNothingBehindWhenBroken) {
    TestWorld world;
    const auto rocks = TemplatesUnder({"Rocks"});
    // The folder helper returns an empty list for a missing folder, and the loop would then pass
    // without testing a rock.
    ASSERT_FALSE(rocks.empty());
    for (const std::string& path : rocks) {
        SCOPED_TRACE(path);
        SceneObject* rock = SceneLoader::Instantiate(path);
        ASSERT_NE(rock, nullptr);
        EXPECT_EQ(rock->tag(), "Stone");
        EXPECT_NE(rock->GetComponent<Collider>(), nullptr) << "hitters find the rock by its own collider";
        auto* st = rock->GetComponent<Stone>();
        ASSERT_NE(st, nullptr);
        const size_t n = st->modelList.size();
        EXPECT_TRUE(n == 3 || n == 4) << n << " stages";
        // Renderer i flashes for stage i, so the stages come first and draw with one renderer each.
        std::vector<MeshRenderer*> renderers;
        // The order of this list matters: it is compared index by index with the stages below.
        // Renderers beyond the first n belong to other parts of the rock and are not checked.
        rock->GetComponentsInChildren(renderers, true);
        ASSERT_GE(renderers.size(), n);
        for (size_t i = 0; i < n; ++i) {
            ASSERT_TRUE(st->modelList[i].Get());
            std::vector<MeshRenderer*> own;
            st->modelList[i].Get()->GetComponentsInChildren(own, true);
            // More than one renderer in a stage would shift all later ones: with two under stage
            // 0, renderers[1] would still belong to stage 0 and stage 1 would no longer match its
            // index.
            ASSERT_EQ(own.size(), 1u) << "stage " << i;
            EXPECT_EQ(renderers[i], own[0]) << "stage " << i;
            const Material* m = own[0]->drawMaterial();
            ASSERT_NE(m, nullptr);
            for (const char* p : {"_Color", "_ColorDim", "_ColorGradient"})
                EXPECT_TRUE(m->HasProperty(p)) << "stage " << i << " lacks " << p;
        }
        EXPECT_TRUE(IsEffect(st->smokeFx.Get()));
        EXPECT_TRUE(IsEffect(st->brokenFx.Get()));

        // Broken, the rock keeps its own object but hides every stage: no shadow may stay on the grass.
        for (auto& m : st->modelList) m.Get()->SetActive(false);
        // Shadows under a hidden stage drop out of the count because their objects are inactive.
        // One placed on the rock's own object, or on a part outside the stages, would stay and be
        // counted.
        EXPECT_EQ(ActiveShadows(*rock), 0) << "a broken rock still casts a shadow";
    }
}

// Inspects the level as it was instantiated, searching inactive objects as well, so parts that
// start hidden are covered too.
TEST(LevelContent, TheFirstLevelHoldsForestsOfEveryKindRockFieldsAndTheCharacter) {
    TestWorld world;
    SceneObject* level = SceneLoader::Instantiate("Levels/Level1");
    ASSERT_NE(level, nullptr);
    EXPECT_NE(level->GetComponent<LevelControl>(), nullptr);

    std::vector<TreeSpawner*> spawners;
    level->GetComponentsInChildren(spawners, true);
    EXPECT_GE(spawners.size(), 3u);
    std::vector<std::string> kinds;
    for (TreeSpawner* s : spawners) {
        SCOPED_TRACE(s->gameObject().name());
        ASSERT_FALSE(s->treeList.empty());
        // The trees placed in the level may not exceed the number the spawner is set to keep.
        EXPECT_LE(static_cast<int>(s->treeList.size()), s->treeCount);
        const Vec3 c = s->transform().position();
        for (size_t i = 0; i < s->treeList.size(); ++i) {
            Tree* t = s->treeList[i].Get();
            ASSERT_NE(t, nullptr);
            EXPECT_TRUE(t->transform().IsChildOf(s->transform())) << "a tree reports to the spawner above it";
            kinds.push_back(TreeTypeName(t->type));
            const Vec3 p = t->transform().position();
            // Distance is measured on the ground plane, leaving out y, so a slope or a raised
            // spawner does not count. A tree offset by 3 in x and 4 in z is 5 away and needs a
            // Radius above 5.
            EXPECT_LT(glm::length(Vec2(p.x - c.x, p.z - c.z)), s->Radius)
                << "tree " << i << " outside its area";
            // Comparing only with earlier trees tests each pair once. With an interval of 2, trees
            // 1.5 apart in both x and z are about 2.12 apart and pass; at 1 and 1 they are about
            // 1.41 apart and fail.
            for (size_t j = 0; j < i; ++j) {
                const Vec3 q = s->treeList[j].Get()->transform().position();
                EXPECT_GE(glm::length(Vec2(p.x - q.x, p.z - q.z)), s->interval)
                    << "trees " << j << " and " << i;
            }
        }
    }
    for (const char* k : {"TreeHeight", "TreeMid", "TreeShort"})
        EXPECT_NE(std::find(kinds.begin(), kinds.end(), k), kinds.end()) << "no forest grows " << k;

    // Rock fields: groups of rocks under one parent.
    std::vector<Stone*> stones;
    level->GetComponentsInChildren(stones, true);
    std::vector<const Transform*> fields;
    // Collects each distinct parent once, so five rocks under two parents make two fields however
    // they are split.
    for (Stone* s : stones)
        if (std::find(fields.begin(), fields.end(), s->transform().parent()) == fields.end())
            fields.push_back(s->transform().parent());
    EXPECT_GE(fields.size(), 2u);

    std::vector<PlayerControl*> characters;
    level->GetComponentsInChildren(characters, true);
    // Exactly one is required, and the code below relies on it by using index 0.
    ASSERT_EQ(characters.size(), 1u);
    // Sight masks pick the character's body by its layer; nothing else of the level may share it.
    Transform* body = characters[0]->transform().Find("PlayerBody");
    ASSERT_NE(body, nullptr);
    std::vector<Collider*> all;
    level->GetComponentsInChildren(all, true);
    for (Collider* c : all) {
        // The character's own colliders are left out, since its body is bound to share a layer
        // with itself.
        if (!c->transform().IsChildOf(characters[0]->transform())) {
            EXPECT_NE(c->gameObject().layer(), body->gameObject().layer())
                << c->gameObject().name() << " shares the layer of the character's body";
        }
    }

    // The ground the character walks on.
    bool terrain = false;
    std::vector<Collider*> colliders;
    level->GetComponentsInChildren(colliders, true);
    // Becomes true once any collider is both tagged Terrain and solid, and stays true; a trigger
    // with that tag does not count.
    for (Collider* c : colliders) terrain |= c->gameObject().tag() == "Terrain" && !c->isTrigger;
    EXPECT_TRUE(terrain) << "no solid collider tagged Terrain";
}

TEST(LevelContent, TheCharactersAnimatorReachesEveryStateTheGameAsksFor) {
    struct Case {
        const char* from;  // the bool the character holds when the game sets the trigger
        const char* trigger;
        const char* state;
    };
    const Case cases[] = {
        {"Idle", "Slash", "Slash"}, {"Idle", "Mining", "Mining"}, {"Run", "Atk", "Atk"},
        {"Idle", "Row", "Row"},     {"Run", "Row", "Row"},        {"Idle", "Die", "Die"},
        {"Run", "Die", "Die"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " + " + c.trigger);
        // A fresh world for each case, so no trigger or state from the previous one can carry
        // over.
        TestWorld world;
        SceneObject* root = SceneLoader::Instantiate("Player/Player");
        ASSERT_NE(root, nullptr);
        auto* pc = root->GetComponent<PlayerControl>();
        Animator* anim = pc->m_animator.Get();
        ASSERT_NE(anim, nullptr);
        world.Frames(2);
        // Sets all three bools, not just the wanted one, so exactly one is held whatever the
        // character started with.
        for (const char* b : {"Idle", "Walk", "Run"}) anim->SetBool(b, std::string(b) == c.from);
        world.Frames(2);
        // Confirms the starting state before the trigger is set; otherwise the case could pass or
        // fail for a transition other than the one it names.
        ASSERT_TRUE(anim->IsInState(c.from)) << anim->currentStateName();
        anim->SetTrigger(c.trigger);
        world.Frames(2);
        EXPECT_TRUE(anim->IsInState(c.state)) << "in " << anim->currentStateName();
    }
}

TEST(LevelContent, TheCharactersDeathSkillAndSwingClipsReachTheGame) {
    // Death: beasts wait for the corpse, which only the death clip's event marks.
    {
        TestWorld world;
        SceneObject* root = SceneLoader::Instantiate("Player/Player");
        ASSERT_NE(root, nullptr);
        auto* pc = root->GetComponent<PlayerControl>();
        world.Frames(2);
        pc->m_animator.Get()->SetTrigger("Die");
        // Has to run long enough for the clip to reach its event; a longer death clip may need a
        // larger value here.
        world.Simulate(1.5);
        EXPECT_TRUE(pc->isCorpse) << "the death clip never raised PlayerDie";
    }
    // The skill: entered with every bool off, it stays and its clip hits what stands around.
    {
        TestWorld world;
        SceneObject* root = SceneLoader::Instantiate("Player/Player");
        ASSERT_NE(root, nullptr);
        auto* pc = root->GetComponent<PlayerControl>();
        // Placed behind the character, so only a hit that reaches all around can touch it. Quat
        // takes w first, so these values mean no rotation.
        SceneObject* rock = SceneLoader::Instantiate("Rocks/Rock", Vec3(0, 0, -1.6f), Quat(1, 0, 0, 0));
        ASSERT_NE(rock, nullptr);
        world.Frames(2);
        Animator* anim = pc->m_animator.Get();
        for (const char* b : {"Idle", "Walk", "Run"}) anim->SetBool(b, false);
        anim->SetTrigger("Skill");
        world.Simulate(1.2);
        EXPECT_TRUE(anim->IsInState("Skill")) << anim->currentStateName();
        EXPECT_GE(rock->GetComponent<Stone>()->currentMini, 1)
            << "no SkillHarm reached the rock behind the character";
    }
    // A felling swing locks the next one and frees it again before the character is back at rest.
    {
        TestWorld world;
        SceneObject* root = SceneLoader::Instantiate("Player/Player");
        ASSERT_NE(root, nullptr);
        auto* pc = root->GetComponent<PlayerControl>();
        world.Frames(2);
        PlayerAnimationEvent* ev = pc->animationEvent.Get();
        // The lock must be open to begin with, or finding it open at the end would prove nothing.
        ASSERT_TRUE(ev->IsCanAtk);
        // Closed by hand because the trigger goes straight to the animator here, past the game
        // code that normally closes it. Only the SlashEnd event of the clip is then left to open
        // it again.
        ev->IsCanAtk = false;  // as SlashAtk leaves it
        pc->m_animator.Get()->SetTrigger("Slash");
        // Must cover the whole swing and the way back to Idle, since both are checked afterwards.
        world.Simulate(1.0);
        EXPECT_TRUE(ev->IsCanAtk) << "the swing never freed the next one";
        EXPECT_TRUE(pc->m_animator.Get()->IsInState("Idle")) << pc->m_animator.Get()->currentStateName();
    }
}

TEST(LevelContent, ThePlaySceneGivesTheFirstLevelAPathGraphThatSeesItsObstacles) {
    TestWorld world;
    std::ifstream in(fs::path(Resources::Root()) / "scenes" / "PlayScene.json");
    std::stringstream text;
    text << in.rdbuf();
    const Result<void> r = world.LoadJson(text.str(), "PlayScene.json");
    ASSERT_TRUE(r.ok()) << r.Message();
    // Loading the scene is what fills this instance, so it is read only after the load has been
    // checked.
    GameScene* gs = GameScene::instance.Get();
    ASSERT_NE(gs, nullptr);
    ASSERT_FALSE(gs->levels.empty());
    NavGridArea* area = gs->pathGraph.Get();
    ASSERT_NE(area, nullptr) << "the play scene names no path graph";
    EXPECT_TRUE(area->transform().IsChildOf(gs->levels[0].Get()->transform()))
        << "the graph must scan with its level active, or it misses the level's obstacles";

    // Scanned with the section active, the graph blocks the rocks, the trunks and the shore and opens the
    // start.
    gs->levels[0].Get()->SetActive(true);
    // The level has to be active before these frames run, since the graph is built from the
    // obstacles present when it scans.
    world.Frames(2);
    NavGrid& nav = NavGrid::Get();
    ASSERT_TRUE(nav.hasGraph());
    const GridGraph& g = nav.graph();
    std::vector<Stone*> stones;
    gs->levels[0].Get()->GetComponentsInChildren(stones, false);
    ASSERT_FALSE(stones.empty());
    // Tests the single cell under each rock's position, not the whole area the rock covers.
    for (Stone* s : stones)
        EXPECT_FALSE(g.IsWalkable(g.CellAt(s->transform().position())))
            << s->gameObject().name() << " is walkable";
    std::vector<Tree*> trees;
    gs->levels[0].Get()->GetComponentsInChildren(trees, false);
    ASSERT_FALSE(trees.empty());
    for (Tree* t : trees)
        EXPECT_FALSE(g.IsWalkable(g.CellAt(t->transform().position())))
            << t->gameObject().name() << " is walkable";
    // The walls along the shore.
    Transform* shore = gs->levels[0].Get()->transform().Find("Shore");
    ASSERT_NE(shore, nullptr);
    for (Transform* w : shore->children()) {
        // Walls that lie beyond the grid have no cell of their own to test, so they are passed
        // over.
        if (g.IsOnGrid(w->position())) {
            EXPECT_FALSE(g.IsWalkable(g.CellAt(w->position()))) << "the shore wall " << w->gameObject().name();
        }
    }
    std::vector<PlayerControl*> characters;
    gs->levels[0].Get()->GetComponentsInChildren(characters, false);
    ASSERT_EQ(characters.size(), 1u);
    // The counterpart to the checks above: a graph that blocked every cell would satisfy all of
    // them and fail only here.
    EXPECT_TRUE(g.IsWalkable(g.CellAt(characters[0]->transform().position())));
}

TEST(LevelContent, ForestsRegrowOnlyWhereTheCharacterCanReach) {
    TestWorld world;
    SceneObject* level = SceneLoader::Instantiate("Levels/Level1");
    ASSERT_NE(level, nullptr);
    level->SetActive(true);
    // The level is active and has run a frame before the overlap queries below, so that its
    // colliders can be found by them.
    world.Frames(1);
    Transform* shore = level->transform().Find("Shore");
    ASSERT_NE(shore, nullptr);
    std::vector<Collider*> walls;
    shore->gameObject().GetComponentsInChildren(walls, true);
    ASSERT_FALSE(walls.empty());

    // A regrown tree stands anywhere within its spawner's radius; its trunk must stay clear of the
    // shore walls, or it grows where nobody can fell it and its forest never regrows again.
    constexpr float kTrunk = 0.35f;
    std::vector<TreeSpawner*> spawners;
    level->GetComponentsInChildren(spawners, true);
    ASSERT_FALSE(spawners.empty());
    std::vector<Collider*> found;
    for (TreeSpawner* s : spawners) {
        // Probes are raised by 1, so a sphere of radius 0.35 spans 0.65 to 1.35 above the spawner
        // and does not touch ground at the spawner's own height.
        const Vec3 c = s->transform().position() + Vec3(0, 1, 0);
        for (int k = 0; k < 16; ++k) {
            // Sixteen directions spread over a full turn, 22.5 degrees apart: k = 0 points along x
            // and k = 4 along z.
            const float a = static_cast<float>(k) * 6.2831853f / 16.0f;
            const Vec3 dir(std::cos(a), 0, std::sin(a));
            // The step of 0.2 is smaller than the sphere's radius, so neighbouring probes overlap
            // and no wall can slip between two of them along a ray. Keep it below the sphere's
            // diameter if either value changes.
            for (float d = 0; d <= s->Radius; d += 0.2f) {
                found.clear();
                Physics::OverlapSphere(c + dir * d, kTrunk, found);
                // Only the shore walls count; trees, rocks or ground touched by the sphere are
                // ignored. The assertion ends the test at the first hit, since one wall would
                // otherwise be reported for many probes.
                for (Collider* hit : found)
                    ASSERT_EQ(std::find(walls.begin(), walls.end(), hit), walls.end())
                        << s->gameObject().name() << " can regrow a tree into the shore wall "
                        << hit->gameObject().name() << " (" << d << " from its centre)";
            }
        }
    }
}
