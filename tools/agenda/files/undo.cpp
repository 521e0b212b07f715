/*
 * Keeps the last change of the agenda in a small file and takes it back on request. The image
 * holds the record before and after the change, the kind of change and the record count it left.
 * Undoing reads the image, checks that the agenda still matches it, applies the opposite operation
 * and then removes the image. Records pass through the shared buffer `files.age`: get() fills it,
 * and put() and add() write what it holds.
 */
#include "undo.h"

#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include "files/file_io.h"

namespace agenda {

namespace {

using rappelette::AGE_Enregistrement;
using rt::store::kOk;

constexpr std::string_view kMagic = "Rappelette, dernier changement de l'agenda\n";
constexpr char kVersion = 1;
constexpr std::size_t kRecord = sizeof(AGE_Enregistrement);
// The text takes 43 bytes, then come version and change (1 each), record number at 45, count at
// 49, the record before at 53 and the one after at 53 + kRecord. The checksum follows at kBody.
constexpr std::size_t kBody = kMagic.size() + 2 + 4 + 4 + 2 * kRecord;
constexpr std::size_t kSize = kBody + 8;

// FNV-1a, 64 bits: an image cut or changed by something else is told from a whole one.
std::uint64_t checksum(std::string_view bytes) {
    std::uint64_t h = 14695981039346656037ull;
    for (char ch : bytes) {
        // char may be signed; without the cast a byte above 127 would be sign-extended and alter
        // the high bits of the sum.
        h ^= static_cast<unsigned char>(ch);
        h *= 1099511628211ull;
    }
    return h;
}

// Lowest byte first, whatever the machine's own order: 0x01020304 is written 04 03 02 01.
void put_u32(std::string& out, std::uint32_t v) {
    for (unsigned i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::uint32_t get_u32(std::string_view in, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
    }
    return v;
}

// The raw bytes of the struct, so the image depends on its layout. A new size changes kSize and
// old images are refused; a new layout of the same size would go unnoticed unless kVersion
// changes.
void put_record(std::string& out, const AGE_Enregistrement& r) {
    out.append(reinterpret_cast<const char*>(&r), kRecord);
}

AGE_Enregistrement get_record(std::string_view in, std::size_t at) {
    AGE_Enregistrement r{};
    std::memcpy(&r, in.data() + at, kRecord);
    return r;
}

bool same_record(const AGE_Enregistrement& a, const AGE_Enregistrement& b) {
    return std::memcmp(&a, &b, kRecord) == 0;
}

}  // namespace

std::filesystem::path undo_image_path(const std::filesystem::path& folder) {
    return folder / "EPHEMERI.annuler";
}

std::string keep_undo_image(const std::filesystem::path& folder, const UndoImage& image) {
    std::string bytes(kMagic);
    bytes += kVersion;
    bytes += static_cast<char>(image.change);
    put_u32(bytes, static_cast<std::uint32_t>(image.record));
    put_u32(bytes, static_cast<std::uint32_t>(image.count_after));
    put_record(bytes, image.before);
    put_record(bytes, image.after);
    // Covers all the bytes before it, and is stored as its low half, then its high half.
    const std::uint64_t sum = checksum(bytes);
    put_u32(bytes, static_cast<std::uint32_t>(sum));
    put_u32(bytes, static_cast<std::uint32_t>(sum >> 32));
    return write_file_atomically(undo_image_path(folder), bytes);
}

void forget_undo_image(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::remove(undo_image_path(folder), ec);
}

// A missing image leaves `damaged` false; it becomes true only when a file is there but is not
// accepted.
std::optional<UndoImage> read_undo_image(const std::filesystem::path& folder, bool* damaged) {
    if (damaged) *damaged = false;
    const std::filesystem::path path = undo_image_path(folder);
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return std::nullopt;
    auto bytes = read_file_capped(path, kSize);
    // The size is tested before the version byte is indexed, since a shorter file might not reach
    // it. A longer one is already refused by the cap of kSize.
    const bool whole = bytes && bytes->size() == kSize && bytes->starts_with(kMagic) &&
                       (*bytes)[kMagic.size()] == kVersion;
    std::optional<UndoImage> image;
    if (whole) {
        const std::string_view b(*bytes);
        const std::uint64_t sum =
            get_u32(b, kBody) | (static_cast<std::uint64_t>(get_u32(b, kBody + 4)) << 32);
        const auto change = static_cast<unsigned char>(b[kMagic.size() + 1]);
        // The range is checked before the cast, so that the enum never holds a value outside 1 to
        // 3.
        if (sum == checksum(b.substr(0, kBody)) && change >= 1 && change <= 3) {
            UndoImage i;
            std::size_t at = kMagic.size() + 2;
            i.change = static_cast<UndoImage::Change>(change);
            i.record = static_cast<std::int32_t>(get_u32(b, at));
            i.count_after = static_cast<std::int32_t>(get_u32(b, at + 4));
            i.before = get_record(b, at + 8);
            i.after = get_record(b, at + 8 + kRecord);
            if (i.record >= 1) image = i;
        }
    }
    if (!image && damaged) *damaged = true;
    return image;
}

// Without a usable image, absent or damaged, the outcome is returned as constructed and the agenda
// is not touched.
UndoOutcome undo_last_change(AgendaFiles& files) {
    UndoOutcome out;
    const std::filesystem::path folder = files.store().directory();
    auto image = read_undo_image(folder);
    if (!image) return out;
    out.image = *image;
    rt::store::File& agenda = files.agenda();
    const std::int32_t count = agenda.records();
    auto moved = [&] {
        out.result = UndoOutcome::Result::Moved;
        return out;
    };
    // The agenda must stand as the change left it: as many records (an import since then keeps
    // no image, and undoing an older change would not undo the last one), and the record the
    // change wrote, read again.
    if (count != image->count_after) return moved();
    // A removal left no record to read again, so for it the count alone has to match.
    if (image->change == UndoImage::Change::Added || image->change == UndoImage::Change::Changed) {
        if (image->record > count) return moved();
        // Also makes this record the current one, on which erase() or put() then acts without
        // being given a number.
        agenda.get(image->record);
        if (files.store().error_code() != kOk || !same_record(files.age, image->after)) {
            return moved();
        }
    }
    switch (image->change) {
        case UndoImage::Change::Added:
            agenda.erase();
            break;
        case UndoImage::Change::Changed:
            files.age = image->before;
            agenda.put();
            break;
        case UndoImage::Change::Removed:
            // The store appends and keeps record order dense: an event removed from among the
            // others comes back last, under a new number, in one change.
            files.age = image->before;
            agenda.add();
            break;
    }
    // Tested ahead of the general failure because it means the same as the mismatches above: the
    // agenda is no longer as the change left it.
    if (files.store().error_code() == rt::store::kRecordChanged) return moved();
    if (files.store().error_code() != kOk) {
        out.result = UndoOutcome::Result::Failed;
        out.why = files.last_error(agenda, true);
        return out;
    }
    // A restored event has a new number, which only the store knows after add(); the other two
    // cases keep the number in the image.
    out.record =
        image->change == UndoImage::Change::Removed ? agenda.current_record() : image->record;
    out.result = UndoOutcome::Result::Undone;
    // Undone once: a second "annuler" must not undo it again (nor redo it).
    std::error_code ec;
    // Reached only after success: the returns for Moved and Failed leave the image in place.
    std::filesystem::remove(undo_image_path(folder), ec);
    return out;
}

}  // namespace agenda
