/*
 * Sets up and tears down everything a test of the level flow needs, so that no test sees the state
 * of another. TempAssets redirects the resource root to a folder of its own and puts the old root
 * back at the end. FlowScene resets the engine context, installs those assets, stores the level
 * number and only then creates the world, since the game manager reads both while the scene is
 * built. Tests then drive the scene with Frame, Touch and StartPlay.
 */
#pragma once
// A play scene built in code: camera, HUD canvas with one control, result panel, game manager and
// game scene with three level sections, over a temporary assets folder with its own game data.
#include "SourceDir.h"
#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/input/Input.h"
#include "engine/io/StoredSettings.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/flow/G.h"
#include "game/flow/GameManager.h"
#include "game/flow/GameScene.h"
#include "game/flow/LevelControl.h"
#include "game/hud/PlayUI.h"
#include "game/hud/ResultUI.h"
#include "game/pools/ObjectPoolManager.h"
#include "support/TestWorld.h"

namespace flowtest {

using engine::SceneObject;
using engine::Vec2;
using engine::Vec3;

/// Assets of the test: game data with `levels` level entries (or the text `gameData`; "" for no game
/// data file at all), plus the real HUD templates.
class TempAssets {
public:
    explicit TempAssets(int levels, const char* gameData = nullptr) {
        // The folder is named after the running test, so an object of this class can only be made
        // while a test runs.
        dir_ = std::filesystem::temp_directory_path() /
               ("flow_assets_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // An aborted run may have left the folder behind, and copy_file below fails on a file that
        // already exists.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "resources" / "UI");
        std::string list;
        // For two levels the list is {"id":1},{"id":2}: ids start at 1, and the comma goes before
        // every entry but the first.
        for (int i = 1; i <= levels; ++i) list += (i > 1 ? "," : "") + std::string("{\"id\":") + std::to_string(i) + "}";
        if (!gameData)
            std::ofstream(dir_ / "resources" / "game_data.json")
                << "{\"levels\":[" << list << "],\"trees\":[{\"nameStr\":\"TreeMid\"}]}";
        else if (*gameData)
            std::ofstream(dir_ / "resources" / "game_data.json") << gameData;
        const std::filesystem::path real = std::filesystem::path(TIMBERHOLD_SOURCE_DIR) / "assets" / "resources";
        std::filesystem::copy_file(real / "UI" / "FlyCoin.json", dir_ / "resources" / "UI" / "FlyCoin.json");
        std::filesystem::copy_file(real / "NumCanvas.json", dir_ / "resources" / "NumCanvas.json");
        // The old root is kept before it is replaced. Clearing the cache makes sure that files
        // loaded from the old root are not handed out for the new one.
        oldRoot_ = engine::Resources::Root();
        engine::Resources::SetRoot(dir_.string());
        engine::Resources::ClearCache();
    }
    ~TempAssets() {
        // The root and the cache go back first, so nothing refers to the folder when it is
        // deleted.
        engine::Resources::SetRoot(oldRoot_);
        engine::Resources::ClearCache();
        std::filesystem::remove_all(dir_);
    }
    const std::filesystem::path& dir() const { return dir_; }

private:
    std::filesystem::path dir_;
    std::string oldRoot_;
};

struct FlowScene {
    // Declared before the world, so the world is destroyed first even if the constructor throws.
    // The plain pointers below belong to the world and are valid only as long as it lives.
    std::unique_ptr<TempAssets> assets;
    std::unique_ptr<engine::test::TestWorld> world;
    engine::Camera* cam = nullptr;
    SceneObject* canvas = nullptr;
    SceneObject* control = nullptr;  ///< a HUD control covering x 275..475, y 1117..1217
    SceneObject* guide = nullptr;
    SceneObject* chooser = nullptr;
    engine::Text* tip = nullptr;
    engine::Text* coinText = nullptr;
    engine::Text* levelText = nullptr;
    game::PlayUI* playUI = nullptr;
    game::ResultUI* resultUI = nullptr;
    game::GameManager* gm = nullptr;
    game::GameScene* gs = nullptr;
    // The level objects in order, entry 0 being "Level1"; Build creates them inactive.
    std::vector<SceneObject*> sections;

    /// Stored "Level" (none when < 1), the number of levels of the game data and of the scene's sections
    /// (as many as levels when < 0).
    explicit FlowScene(int storedLevel = 0, int levels = 3, const char* gameData = nullptr, int sectionCount = -1) {
        // The order matters: the reset clears what an earlier test stored, so the level number has
        // to be written after it, and before Build, where the game manager loads it.
        engine::Context::Get().Reset();
        assets = std::make_unique<TempAssets>(levels, gameData);
        if (storedLevel > 0) engine::StoredSettings::Get().SetInt(game::G::LEVEL, storedLevel);
        world = std::make_unique<engine::test::TestWorld>();
        // A section count of its own lets a test have more or fewer sections in the scene than
        // levels in the game data.
        Build(sectionCount < 0 ? levels : sectionCount);
    }
    ~FlowScene() {
        // Taken down in reverse: the world goes while its resource root and the context still
        // exist, then the folder, then the context state.
        world.reset();
        assets.reset();
        engine::Context::Get().Reset();
    }

    // The RectTransform is added before size and position are set. `pos` is the anchored position,
    // so it is relative to the anchor in the parent and not a screen position.
    SceneObject* Ui(const std::string& name, SceneObject* parent, Vec2 pos, Vec2 size) {
        SceneObject* o = world->Create(name, &parent->transform());
        auto* rt = o->AddComponent<engine::RectTransform>();
        rt->sizeDelta = size;
        rt->SetAnchoredPosition(pos);
        return o;
    }

    // No frame runs in here, so the manager can be created first and still get its panels at the
    // end.
    void Build(int levels) {
        // The manager comes first: it loads the store and the game data before the pools are built.
        SceneObject* gmObj = world->Create("GameManager");
        gm = gmObj->AddComponent<game::GameManager>();
        gm->flyCoinPrefab = "UI/FlyCoin";

        SceneObject* gsObj = world->Create("GameScene");
        gs = gsObj->AddComponent<game::GameScene>();
        for (int i = 0; i < levels; ++i) {
            SceneObject* s = world->Create("Level" + std::to_string(i + 1), nullptr, false);
            s->AddComponent<game::LevelControl>();
            sections.push_back(s);
            gs->levels.emplace_back(s);
        }

        SceneObject* camObj = world->Create("Main Camera");
        camObj->SetTag("MainCamera");
        camObj->transform().SetPosition(Vec3(0, 5, -5));
        camObj->transform().SetEulerAngles(Vec3(30, 0, 0));
        cam = camObj->AddComponent<engine::Camera>();

        canvas = world->Create("Canvas");
        canvas->AddComponent<engine::RectTransform>();
        canvas->AddComponent<engine::Canvas>();
        // On a 750 x 1334 screen the centre is (375, 667). An offset of 500 up gives a middle of y
        // = 1167, and half of 200 x 100 on each side gives the range noted at the field.
        control = Ui("Control", canvas, Vec2(0, 500), Vec2(200, 100));
        control->AddComponent<engine::Image>();
        SceneObject* money = Ui("MoneyIcon", canvas, Vec2(-300, 600), Vec2(60, 60));
        auto* moneyIcon = money->AddComponent<engine::Image>();
        // Keeps the icon from catching touches.
        moneyIcon->raycastTarget = false;
        guide = Ui("Guide", canvas, Vec2(0, -300), Vec2(300, 100));
        // The guide and the tower chooser start hidden, so a test can see the game show them.
        guide->SetActive(false);
        chooser = Ui("Chooser", canvas, Vec2(0, -500), Vec2(600, 150));
        chooser->SetActive(false);
        tip = Ui("Tip", canvas, Vec2(0, 0), Vec2(400, 60))->AddComponent<engine::Text>();
        coinText = Ui("Coins", canvas, Vec2(-200, 600), Vec2(200, 60))->AddComponent<engine::Text>();
        levelText = Ui("LevelText", canvas, Vec2(200, 600), Vec2(200, 60))->AddComponent<engine::Text>();
        playUI = canvas->AddComponent<game::PlayUI>();
        playUI->moneyIcon = moneyIcon;
        playUI->guide = guide;
        playUI->chooesTower = chooser;
        playUI->tipText = tip;
        playUI->coinText = coinText;
        playUI->levelText = levelText;

        SceneObject* result = Ui("Result", canvas, Vec2(0, 0), Vec2(750, 1334));
        resultUI = result->AddComponent<game::ResultUI>();
        SceneObject* success = Ui("Success", result, Vec2(0, 0), Vec2(500, 400));
        resultUI->successPanel = success;
        resultUI->failPanel = Ui("Fail", result, Vec2(0, 0), Vec2(500, 400));
        resultUI->failMask = Ui("Mask", result, Vec2(0, 0), Vec2(750, 1334));
        resultUI->rewardText = Ui("Reward", success, Vec2(0, 0), Vec2(200, 80))->AddComponent<engine::Text>();

        gm->playUI = playUI;
        gm->resultUI = resultUI;
    }

    void Frame() { world->Frame(); }
    // The finger id is fixed at 1, so a press, a move and a release in successive calls belong to
    // one finger. The frame makes the game handle each phase before the next is injected.
    void Touch(engine::TouchPhase phase, Vec2 pos) {
        engine::Input::InjectTouch(1, phase, pos);
        Frame();
    }
    /// Presses the start control and waits out the camera move.
    void StartPlay() {
        gm->GameStart();
        world->Simulate(0.6);
    }
};

}  // namespace flowtest
