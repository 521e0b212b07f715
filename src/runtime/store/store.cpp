/*
 * Holds what a store's operations share: the folder, the file access layer and one current error.
 * set_error() and set_system_error() each replace that error whole, so a new code never stands
 * beside an older system text. Both take their wording from error_text(), while
 * AccessMode::decode() separately turns an open's mode byte into four flags.
 */
#include "runtime/store/store.h"

#include <utility>

#include "runtime/store/file_system.h"

namespace rt::store {

std::string error_text(int code) {
    switch (code) {
        case kOk:
            return "";
        case kInvalidFunction:
            return "Invalid Function";
        case kFileNotFound:
            return "File Not Found";
        case kPathNotFound:
            return "Path Not Found";
        case kAccessDenied:
            return "Access Denied";
        case kFileLocked:
            return "File Is Already Locked";
        case kRecordNotAvailable:
            return "Record Not Available";
        case kFileNotOpen:
            return "File Not Open";
        case kKeyMustBeRebuilt:
            return "Key File Must Be Rebuilt";
        case kInvalidRecordDeclaration:
            return "Invalid Record Declaration";
        case kFileAlreadyOpen:
            return "File Already Open";
        case kInvalidParameter:
            return "Invalid Parameter";
        case kRecordChanged:
            return "Record Changed By Another Station";
        case kFileSystemError:
            return "File System Error";
        default:
            return "Unknown Error";
    }
}

// The flags start false and each case only grants, so a sharing value without a case denies others
// both. For example, 0x42 gives read and write with nothing denied, and 0x20 gives read while
// others may only read. Bits 2, 3 and 7 have no effect.
AccessMode AccessMode::decode(std::uint8_t mode) noexcept {
    AccessMode m{};
    switch (mode & 0x03) {
        case 0:
            m.read = true;
            break;
        case 1:
            m.write = true;
            break;
        // The ordinary read+write value 2 lands here as well.
        default:  // 3 is no access of its own: take it as the widest, which conflicts the most
            m.read = true;
            m.write = true;
            break;
    }
    switch ((mode >> 4) & 0x07) {
        case 0:
        case 4:
            m.others_may_read = true;
            m.others_may_write = true;
            break;
        case 2:
            m.others_may_read = true;
            break;
        case 3:
            m.others_may_write = true;
            break;
        default:
            break;  // 1, 5, 6, 7: deny both
    }
    return m;
}

Store::Store(std::filesystem::path directory, std::shared_ptr<FileSystem> fs)
    : directory_(std::move(directory)), fs_(fs ? std::move(fs) : platform_file_system()) {}

Store::~Store() = default;

void Store::set_error(int code) {
    // Every successful operation reports 0: leave the report alone when it already says so.
    if (code == kOk && reports_success()) return;
    error_.code = code;
    error_.text = error_text(code);
    // Details left by an earlier set_system_error() must go, or reports_success() would stay false
    // after a success.
    error_.system_text.clear();
    error_.system_code = 0;
}

// The code is 90 whatever the system reported; the system's own number is kept only in
// system_code.
void Store::set_system_error(int system_code, std::string system_text) {
    error_.code = kFileSystemError;
    error_.text = error_text(kFileSystemError);
    error_.system_text = std::move(system_text);
    error_.system_code = system_code;
}

}  // namespace rt::store
