#pragma once
// The last change of the agenda, kept so that it can be undone ("annuler", and the agenda
// window's "Annuler le dernier changement"): one image in a file beside the agenda, EPHEMERI.annuler,
// which holds the record as it was and as it became. The image is written whole or not at all
// (a temporary file put in place in one step), and the undo is one change of the store, which
// its rollback journal makes whole or none: a crash leaves the old state or the new one.
//
// Before it undoes anything, the undo checks that the agenda still stands as the change left it
// (the record, the count); another change since, by a command that keeps no image (an import),
// or by another program, makes it refuse rather than touch another event.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "data/globales.h"
#include "files/agenda_files.h"

namespace agenda {

struct UndoImage {
    enum class Change : std::uint8_t { Added = 1, Changed = 2, Removed = 3 };
    Change change = Change::Added;
    std::int32_t record = 0;                  // the number of the record the change concerned
    std::int32_t count_after = 0;             // how many records the agenda held after the change
    rappelette::AGE_Enregistrement before{};  // Changed, Removed: the record as it was
    rappelette::AGE_Enregistrement after{};   // Added, Changed: the record as it became
};

// Where the image of the agenda of `folder` is kept.
std::filesystem::path undo_image_path(const std::filesystem::path& folder);

// Keeps `image` as the last change, in place of the one kept before. Empty on success, else the
// reason, in French.
std::string keep_undo_image(const std::filesystem::path& folder, const UndoImage& image);

// Drops the image kept, before a change that will keep its own: a crash amid that change then
// leaves nothing to undo rather than an older change that is not the last.
void forget_undo_image(const std::filesystem::path& folder);

// The image kept, if any; a file that is not a whole image of ours is none (`damaged` set).
std::optional<UndoImage> read_undo_image(const std::filesystem::path& folder,
                                         bool* damaged = nullptr);

struct UndoOutcome {
    enum class Result : std::uint8_t {
        Undone,       // the change is undone; the image is gone
        NothingKept,  // no change to undo
        Moved,        // the agenda no longer stands as the change left it: nothing done
        Failed,       // the store refused (`why`); nothing done
    };
    Result result = Result::NothingKept;
    UndoImage image;          // what was undone
    std::int32_t record = 0;  // Removed: the number the event came back under
    std::string why;          // Failed: the reason, in French
};

// Undoes the last change kept for the agenda of `files`, which must be open for writing.
UndoOutcome undo_last_change(AgendaFiles& files);

}  // namespace agenda
