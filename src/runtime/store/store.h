#pragma once
// The record file store: files of fixed-length records, in two kinds.
//
//  - plain: records numbered from 1, no key; knows the option "Recover=N" (lock takeover).
//  - keyed: records and one key (one or more ascending components, duplicates allowed) together.
//
// Every operation but eof() and name() sets the store's current error (0 = success). Nothing
// throws past this interface. The record buffer belongs to the caller: the file is bound to it at
// construction, reads replace the whole buffer, writes write the whole buffer, and a failed read
// leaves it untouched.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rt::store {

// Error codes of the store, with their texts in error_text().
enum ErrorCode : int {
    kOk = 0,
    kInvalidFunction = 1,  // the file's kind has no such operation or option
    kFileNotFound = 2,
    kPathNotFound = 3,
    kAccessDenied = 5,
    kFileLocked = 32,
    kRecordNotAvailable = 33,
    kFileNotOpen = 37,
    kKeyMustBeRebuilt = 46,
    kInvalidRecordDeclaration = 47,
    kFileAlreadyOpen = 52,
    kInvalidParameter = 87,  // an option's value the kind cannot take
    kRecordChanged = 89,
    kFileSystemError = 90,
};

// The store's English text for a code ("File Not Found", ...); unknown codes have a text too.
std::string error_text(int code);

enum class Kind : std::uint8_t { Plain = 1, Keyed = 2 };
enum class FieldType : std::uint8_t { Long = 1, Text = 2 };  // LONG (int32 LE), STRING(n)

struct Field {
    std::string name;  // without prefix, e.g. "DATEEVENEMENT"
    FieldType type;
    std::uint32_t offset;
    std::uint32_t size;
};

// What a file is declared to hold. A stored file whose layout differs gives 47 on open.
struct Layout {
    std::string name;    // declared name, e.g. "EPHEMERI"; the file on disk may carry an extension
    std::string prefix;  // "AGE"
    Kind kind;
    std::uint32_t record_length;
    std::vector<Field> fields;
    std::vector<std::string> key;  // keyed kind: names of the key's components, ascending
    std::string key_name;          // "KEYDATEEVENEMENT"
};

// Access-mode byte: low two bits access (0 read, 1 write, 2 read+write); bits 4-6 sharing
// (00h/40h deny none, 20h deny write, 30h deny read, 10h and others deny both).
struct AccessMode {
    bool read;
    bool write;
    bool others_may_read;
    bool others_may_write;
    static AccessMode decode(std::uint8_t mode) noexcept;
};

struct Error {
    int code = 0;
    std::string text;         // error_text(code)
    std::string system_text;  // behind code 90: the operating system's own text
    int system_code = 0;      // behind code 90: the operating system's own code
};

// Record order (as stored) or key order, for set()/next().
enum class Order { Record, Key };

// What an open may put up with beyond the plain rules; both are off unless asked for.
struct OpenPolicy {
    // Keyed kind: a key that must be rebuilt (46) does not stop the open, since record order needs
    // no key. The file is then open for reading in record order only: set(Order::Key) and every
    // change give 46, until build() has mended the key and the file is opened again.
    bool despite_damaged_key = false;
    // While another open's sharing refuses this one (a writer at work: 5 from a sharing conflict,
    // never from a folder, a permission or anything else), look again every few milliseconds for
    // up to this long before giving 5.
    std::chrono::milliseconds wait_for_sharing{0};
    // Plain kind: a lock mark whose holder is known dead on this machine (the process it names
    // has ended, or the machine has started again since) is taken over at once, by this open and
    // by later lock() calls of the same File, instead of giving 32 (or, with "Recover=N",
    // instead of waiting for it to stay still).
    bool take_dead_holders_mark = false;
};

class Store;

class File {
public:
    File(Store& store, Layout layout, std::span<std::byte> buffer);
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // --- operations the reminder uses
    void open(std::uint8_t mode);
    void open(std::uint8_t mode, const OpenPolicy& policy);
    void close();
    void create();
    void get(std::int32_t record_number);
    void set(Order order = Order::Record);
    bool eof();
    void next();
    void put();
    // A walk in record order a piece at a time, for a reader that tests records where they
    // stand and wants only some of them in its buffer. next_piece() hands the records that follow
    // the position, about a megabyte of them (one alone when their piece cannot be read whole),
    // in place, and moves the position past them; no record is current afterwards and the buffer
    // is left as it was. A record that cannot be read is told as next() tells it (the piece is
    // then empty and the position past that record). The bytes stay valid until the next
    // operation on this File other than take(). take(n) makes record n of the piece just handed
    // the current record and copies it into the buffer, as next() would have.
    struct Piece {
        std::uint32_t first = 0;  // the record number of the first record handed
        std::uint32_t count = 0;
        std::span<const std::byte> records;  // count records of the layout, one after the other
    };
    Piece next_piece();
    void take(std::int32_t record_number);
    std::string name() const;
    std::string send(std::string_view option);
    void build();

    // --- operations the agenda editor uses
    void add();  // appends the buffer as a new last record; it becomes current
    // Appends several records in one change: `records` holds a whole number of records of the
    // layout, appended in order at the end of record order, the key merged once. The batch lands
    // whole or not at all; the last one becomes current and is copied into the buffer. Errors as
    // add() gives them (90 on a full file); 87 when `records` is not a whole number of records.
    // An empty batch changes nothing and succeeds.
    void add_all(std::span<const std::byte> records);
    // The same for more records than memory should hold (an import of any size): stage() sets
    // records aside in files of the store's own beside the data file (no gate is taken and
    // nothing of them is held), as many lots as the caller likes; land() then appends every
    // staged record, in order, in one change that lands whole or not at all, with the key laid
    // out anew from the records a bounded piece at a time. Memory does not grow with the counts.
    // land() ends the staging whatever its outcome, and so do unstage(), close() and the File's
    // end; staged records that never land leave nothing behind. A lot that cannot be staged
    // spoils the staging: later lots and land() give the same error, and nothing lands. Errors
    // as add_all() gives them.
    void stage(std::span<const std::byte> records);
    void land();
    void unstage() noexcept;
    std::uint32_t staged() const noexcept;
    // Keyed kind: whether the stored key still orders the records (46 when it does not, 0 when
    // it does), as set(Order::Key) checks it but in memory that does not grow with the file: the
    // key is read a piece at a time and each record in key order on its own.
    void check_key();
    void erase();  // deletes the current record
    bool lock();   // plain kind: takes the file's lock (see the format doc); false + 32 if held
    // The same, waiting up to `patience` for another holder to let the lock go (it is not taken
    // over: an abandoned lock still gives 32 once the patience is spent).
    bool lock(std::chrono::milliseconds patience);
    void unlock();
    std::int32_t records();               // how many records (needs an open file)
    std::int32_t current_record() const;  // record number of the current record, 0 if none
    bool is_open() const noexcept;
    std::filesystem::path path() const;  // the file on disk
    const Layout& layout() const noexcept;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    friend class Store;
};

class FileSystem;  // the swappable file access layer (file_system.h)

class Store {
public:
    // Files live in `directory`. `fs` defaults to the real file system of the platform.
    explicit Store(std::filesystem::path directory, std::shared_ptr<FileSystem> fs = nullptr);
    ~Store();
    const Error& error() const noexcept { return error_; }
    int error_code() const noexcept { return error_.code; }
    // Whether the last report is a plain success (code 0, no system error behind it).
    bool reports_success() const noexcept {
        return error_.code == kOk && error_.system_code == 0 && error_.system_text.empty();
    }
    const std::filesystem::path& directory() const noexcept { return directory_; }
    FileSystem& fs() noexcept { return *fs_; }
    const std::shared_ptr<FileSystem>& shared_fs() const noexcept { return fs_; }

    void set_error(int code);
    void set_system_error(int system_code, std::string system_text);

private:
    std::filesystem::path directory_;
    std::shared_ptr<FileSystem> fs_;
    Error error_;
};

}  // namespace rt::store
