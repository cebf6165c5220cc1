// The stored settings go through whatever storage the platform installed (the browser's local
// storage in the page): a damaged value there is set aside as a file would be, and a refused write
// keeps what was stored.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/io/Storage.h"
#include "engine/io/StoredSettings.h"

using engine::Storage;
using engine::StoredSettings;

namespace {

// Keeps stored items in a map, so a test can plant damaged text, look at what was written and make
// writes fail without touching the disk.
class MemoryStorage final : public Storage {
public:
    std::map<std::string, std::string> items;
    // When set, Replace fails before it changes the map, as a full store would.
    bool refuseWrites = false;

    ReadStatus Read(const std::string& name, std::string& out, std::string&) override {
        auto it = items.find(name);
        // Missing is told apart from a failed read, because a store that was never saved must open
        // as empty and not as an error.
        if (it == items.end()) return ReadStatus::Missing;
        out = it->second;
        return ReadStatus::Ok;
    }
    bool Replace(const std::string& name, const std::string& text, std::string& error) override {
        if (refuseWrites) {
            error = "quota exceeded";
            return false;
        }
        items[name] = text;
        return true;
    }
    bool Append(const std::string& name, const std::string& line, std::string&) override {
        items[name] += line;
        return true;
    }
    // Moves the text to a second name and returns that name. An empty result means there was
    // nothing to move.
    std::string SetAside(const std::string& name) override {
        auto it = items.find(name);
        if (it == items.end()) return "";
        items[name + ".damaged"] = it->second;
        items.erase(it);
        return name + ".damaged";
    }
};

class InstalledStorage : public ::testing::Test {
protected:
    void SetUp() override { Storage::Install(&memory_); }
    void TearDown() override {
        // The store is reset while memory_ is still installed. Storage holds only a pointer to it,
        // so that pointer must be withdrawn before the fixture destroys memory_.
        store_.ResetForTests();
        Storage::Install(nullptr);
    }
    // Declared before store_, so it is destroyed after it.
    MemoryStorage memory_;
    StoredSettings store_;
};

TEST_F(InstalledStorage, ValuesSurviveAReopen) {
    ASSERT_TRUE(store_.Open("/stored/settings.json"));
    store_.SetInt("Money", 340);
    store_.SetInt("Level", 2);
    ASSERT_TRUE(store_.Save());
    ASSERT_EQ(memory_.items.count("/stored/settings.json"), 1u);

    // A second store shares no values with the first except through memory_, so this proves that
    // they were really written.
    StoredSettings again;
    ASSERT_TRUE(again.Open("/stored/settings.json"));
    EXPECT_EQ(again.GetInt("Money"), 340);
    EXPECT_EQ(again.GetInt("Level"), 2);
}

TEST_F(InstalledStorage, DamagedValueIsSetAsideAndTheStoreStartsEmpty) {
    memory_.items["/stored/settings.json"] = "{\"Money\": 12,";
    EXPECT_FALSE(store_.Open("/stored/settings.json"));
    EXPECT_FALSE(store_.Has("Money"));
    EXPECT_EQ(memory_.items["/stored/settings.json.damaged"], "{\"Money\": 12,");
    // The original name is free again after the damage, so a normal save works and must leave the
    // copy set aside alone.
    store_.SetInt("Money", 5);
    EXPECT_TRUE(store_.Save());
    EXPECT_EQ(memory_.items["/stored/settings.json.damaged"], "{\"Money\": 12,");
}

TEST_F(InstalledStorage, RefusedWriteFailsTheSaveAndKeepsTheOldValue) {
    ASSERT_TRUE(store_.Open("/stored/settings.json"));
    store_.SetInt("Money", 1);
    ASSERT_TRUE(store_.Save());
    const std::string before = memory_.items["/stored/settings.json"];
    memory_.refuseWrites = true;
    store_.SetInt("Money", 2);
    EXPECT_FALSE(store_.Save());
    // The store stays dirty after the refusal, so the new value is not taken for saved and a later
    // Save can try again.
    EXPECT_TRUE(store_.dirty());
    EXPECT_EQ(memory_.items["/stored/settings.json"], before);
}

}  // namespace
