/*
 * Checks that textures load by resource path, without a file extension, and that failures say what
 * went wrong. The fixture writes a small PNG and an undecodable file into a temporary folder and
 * makes that folder the resource root. The root and both caches are static state shared by the
 * whole process, so they are reset around each test and the old root is put back.
 */
#include <gtest/gtest.h>
#include <stb_image_write.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/core/TypeRegistry.h"
#include "engine/io/Resources.h"
#include "engine/render/Texture.h"

using namespace engine;

namespace {

// Drops the callback without running it, so a field that waited for a scene object would stay
// unset; a texture field is resolved from its path alone.
class NoReferences final : public LoadContext {
public:
    void AddReference(const std::string&, std::function<bool(SceneObject*)>) override {}
};

class TextureFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run side by side from deleting each other's
        // folder.
        root_ = std::filesystem::temp_directory_path() / ("th_texture_assets_" + std::to_string(::getpid()));
        std::filesystem::create_directories(root_ / "resources" / "Masks");
        // 3 x 2, top row first as files store it: red, green, blue over white, black, half-clear grey.
        const unsigned char pixels[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255,
                                        255, 255, 255, 255, 0, 0, 0, 255, 128, 128, 128, 128};
        const std::string png = (root_ / "resources" / "Masks" / "Edge.png").string();
        // The last argument is the row stride, 3 pixels of 4 bytes. A failed write returns 0, and
        // the fatal assertion then keeps the test body from running.
        ASSERT_TRUE(stbi_write_png(png.c_str(), 3, 2, 4, pixels, 3 * 4));
        std::ofstream(root_ / "resources" / "Masks" / "Broken.png") << "not a picture";
        // Must be read before SetRoot replaces it, or TearDown would restore the temporary folder.
        previous_ = Resources::Root();
        Resources::SetRoot(root_.string());
        Resources::ClearCache();
        Texture::ClearCache();
    }
    void TearDown() override {
        Resources::SetRoot(previous_);
        Resources::ClearCache();
        Texture::ClearCache();
        std::filesystem::remove_all(root_);
    }
    std::filesystem::path root_;
    std::string previous_;
};

TEST_F(TextureFiles, PixelsReadFromTheBottomRowAndClampAtTheEdges) {
    const Result<std::shared_ptr<Texture>> loaded = Texture::Load("Masks/Edge");
    ASSERT_TRUE(loaded) << loaded.Message();
    const std::shared_ptr<Texture>& t = *loaded;
    EXPECT_EQ(*Texture::Load("Masks/Edge"), t) << "loaded once";
    EXPECT_EQ(t->name(), "Masks/Edge");
    ASSERT_EQ(t->width(), 3);
    ASSERT_EQ(t->height(), 2);
    // Channels are byte / 255, so 128 gives about 0.502; writing 0.5 here would fail the exact
    // comparison.
    const Color half(128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 128 / 255.0f);
    const std::vector<Color> expected = {Color::White(), Color::Black(), half,
                                         Color::Red(),   Color::Green(), Color(0, 0, 1, 1)};
    EXPECT_EQ(t->GetPixels(), expected);
    EXPECT_EQ(t->GetPixel(0, 0), Color::White());
    EXPECT_EQ(t->GetPixel(2, 1), Color(0, 0, 1, 1));
    // x is clamped from -4 to 0 and y from 9 to 1, which is the top left pixel.
    EXPECT_EQ(t->GetPixel(-4, 9), Color::Red()) << "outside: the nearest edge pixel";
    // Clamps to (2, 0), the third entry of the expected list.
    EXPECT_EQ(t->GetPixel(5, -1), half);
}

TEST_F(TextureFiles, MissingOrBrokenPicturesNameThePathAndFile) {
    const Result<std::shared_ptr<Texture>> missing = Texture::Load("Masks/Nope");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.Message().find("Masks/Nope"), std::string::npos) << missing.Message();
    const Result<std::shared_ptr<Texture>> broken = Texture::Load("Masks/Broken");
    ASSERT_FALSE(broken);
    const std::string error = broken.Message();
    EXPECT_NE(error.find("Broken.png"), std::string::npos) << error;
    EXPECT_NE(error.find("not a readable picture"), std::string::npos) << error;
}

TEST_F(TextureFiles, FieldsLoadByPathAndReportWhatIsWrong) {
    NoReferences refs;
    std::shared_ptr<Texture> t;
    // An empty message means the read succeeded.
    EXPECT_EQ(FieldCodec<std::shared_ptr<Texture>>::Read(t, Json("Masks/Edge"), refs).Message(), "");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width(), 3);
    EXPECT_NE(FieldCodec<std::shared_ptr<Texture>>::Read(t, Json("Masks/Nope"), refs).Message().find("Masks/Nope"),
              std::string::npos);
    EXPECT_NE(FieldCodec<std::shared_ptr<Texture>>::Read(t, Json(4), refs).Message(), "");
    // JSON null is a valid value that clears the field, whereas the number above is an error.
    EXPECT_EQ(FieldCodec<std::shared_ptr<Texture>>::Read(t, Json(nullptr), refs).Message(), "");
    EXPECT_EQ(t, nullptr);
}

}  // namespace
