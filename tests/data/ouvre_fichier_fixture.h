#pragma once
// The program's two files on a real store in a temporary folder, under a runtime whose window
// layer records the warnings and whose halt throws datatest::Halted.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "data/fichiers.h"
#include "data/globales.h"
#include "data/ouvre_fichier.h"
#include "data/recording_window_layer.h"
#include "runtime/runtime.h"
#include "runtime/store/file_system.h"
#include "support/temp_dir.h"

namespace datatest {

class OnRealFiles : public testing::Test {
  protected:
    void SetUp() override { install(nullptr); }
    void TearDown() override {
        rappelette::RETIRER_FICHIERS();
        rt::uninstall();
    }

    // (Re)installs the runtime with a store in the temporary folder over `fs` (the platform's
    // file system when null), and binds the program's files to it.
    void install(std::shared_ptr<rt::store::FileSystem> fs) {
        rappelette::RETIRER_FICHIERS();
        auto r = std::make_unique<rt::Runtime>();
        auto layer = std::make_unique<RecordingWindowLayer>();
        ui_ = layer.get();
        r->ui = std::move(layer);
        r->store = std::make_unique<rt::store::Store>(dir_.path(), std::move(fs));
        rt::install(std::move(r));
        rappelette::EFFACER_GLOBALES();
        rappelette::INSTALLER_FICHIERS();
    }

    // Copies the files of a case of the damaged corpus (tests/fixtures/damaged) into the folder.
    void copy_damaged(const std::string& name) {
        const auto from = std::filesystem::path(RAPPELETTE_FIXTURES) / "damaged" / name;
        for (const auto& e : std::filesystem::directory_iterator(from)) {
            std::filesystem::copy_file(e.path(), dir_.path() / e.path().filename(),
                                       std::filesystem::copy_options::overwrite_existing);
        }
    }

    RecordingWindowLayer& ui() { return *ui_; }
    rt::store::Store& store() { return *rt::runtime().store; }
    const testsupport::TempDir& dir() const { return dir_; }

    // OUVRE_FICHIER, telling a return from a halt; the halt's message, or empty on return.
    std::string ouvre(rt::store::File& f, std::optional<rappelette::BYTE> creer = std::nullopt,
                      std::optional<rappelette::BYTE> mode = std::nullopt) {
        try {
            rappelette::OUVRE_FICHIER(f, creer, mode);
        } catch (const Halted& h) {
            EXPECT_EQ(h.exit_code, 0);
            EXPECT_EQ(ui_->halts.size(), 1u);
            return ui_->halts.empty() ? "(halt without a box)" : ui_->halts.back();
        }
        EXPECT_TRUE(ui_->halts.empty());
        return {};
    }

  private:
    testsupport::TempDir dir_;
    RecordingWindowLayer* ui_ = nullptr;
};

}  // namespace datatest
