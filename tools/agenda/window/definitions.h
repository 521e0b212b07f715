#pragma once
// The agenda window and its event dialog, as data for every screen (texts in Windows-1252).

#include "runtime/ui/window_def.h"

namespace agenda::window {

// « Agenda de Rappelette ».
enum AgendaControl : int {
    kList = 1,
    kSearchPrompt = 2,
    kSearch = 3,  // edits a 40-byte text
    kOrder = 4,   // Ordre de l'agenda, Par date
    kAdd = 5,
    kModify = 6,
    kDelete = 7,
    kUndo = 8,
    kClose = 9,
    kStatus = 10,  // shows a 120-byte text
    kUpcoming = 11,
    kVerify = 12,
    kStartup = 13,  // « Lancer Rappelette à l'ouverture de session », a BYTE
    kImport = 14,
    kExport = 15,
    kIntervalPrompt = 16,
    kInterval = 17,  // shows a 60-byte text: the re-check interval in words
    kIntervalChange = 18,
    kLookBack = 19,      // « Rattraper les jours où l'ordinateur est resté éteint », a BYTE
    kLookBackDays = 20,  // edits a 3-byte text: how many days back
    kLookBackUnit = 21,
    kLookBackOver = 22,
};
inline constexpr int kIntervalLength = 60;
inline constexpr int kLookBackLength = 3;
inline constexpr int kSearchLength = 40;
inline constexpr int kStatusLength = 120;
rt::ui::WindowDef agenda_window();

// « Évènement ».
enum EventControl : int {
    kDatePrompt = 1,
    kDate = 2,  // edits a 10-byte text
    kKindPrompt = 3,
    kKind = 4,       // the four recurrences, in the order of the rules
    kImportant = 5,  // « Très important »
    kTextPrompt = 6,
    kText = 7,       // edits the 120-byte text
    kRemaining = 8,  // shows a 40-byte text
    kOk = 9,
    kCancel = 10,
    kAdvancePrompt = 11,
    kAdvance = 12,  // edits a 3-byte text: the days of notice, blank for none
    kAdvanceUnit = 13,
};
inline constexpr int kDateLength = 10;
inline constexpr int kAdvanceLength = 3;
inline constexpr int kRemainingLength = 40;
rt::ui::WindowDef event_dialog();

// « Re-vérification »: the interval typed as the command line takes it.
enum IntervalControl : int {
    kIntervalEntryPrompt = 1,
    kIntervalEntry = 2,  // edits a 20-byte text
    kIntervalHint = 3,
    kIntervalOk = 4,
    kIntervalCancel = 5,
};
inline constexpr int kIntervalEntryLength = 20;
rt::ui::WindowDef interval_dialog();

}  // namespace agenda::window
