// The loaders and the record decoders on arbitrary bytes: the input is
// loaded as every BBS file at once (users.dat, mconf.dat, farea.dat, the
// access files of one area, sysdat1.dat) with the program's own loaders,
// every field of every record is decoded, and every table is released
// again.
//
// Each input is loaded from memory, through the same loading and decoding
// the files go through, and once more with its reads failing from an
// offset its last two bytes draw, as a disk or a BBS holding the file
// makes them fail. An input whose length is a multiple of
// through_files_every is also written as every file of the scratch node and
// loaded by path, as the screens load them; that reaches the paths, the
// lookup of names in either case and the access loaders' second load of
// users.dat, at the cost of the file system's time. Its first byte then
// picks the area whose access files are written (M0001.lmr for 0, ...),
// and its top bit spells the names in capitals, as a node directory copied
// from DOS has them.

#include "fuzz_node.h"

#include "../bbs/live_sources.h"
#include "bbs/bbs.h"
#include "bbs/byte_source.h"

#include <array>
#include <cerrno>
#include <cstring>

namespace {

using namespace kzr;
using fuzz::fail;

namespace uf = bbs::user_field;

// clang-format off
constexpr auto user_fields = std::to_array<bbs::Field>({
    uf::name,          uf::password,       uf::city,           uf::phone,           uf::birth_date,
    uf::first_call,    uf::last_call,      uf::last_check,     uf::security_level,  uf::call_count,
    uf::time_remaining, uf::last_conference, uf::last_file_area, uf::protocol,       uf::expert_mode,
    uf::locked_out,    uf::deleted,        uf::calls_today,    uf::upload_count,    uf::download_count,
    uf::kb_uploaded,   uf::kb_downloaded,  uf::message_count,  uf::editor,          uf::multi_chat,
    uf::wait_message_check, uf::subscription_date,
});
static_assert(user_fields.size() == 27, "every field of a users.dat record");

constexpr auto code_fields = std::to_array<bbs::CodeField>({
    bbs::CodeField::expert_mode, bbs::CodeField::locked_out, bbs::CodeField::deleted,
    bbs::CodeField::editor,      bbs::CodeField::multi_chat, bbs::CodeField::wait_message_check,
});
static_assert(code_fields.size() == 6, "every code field");
// clang-format on

// Keeps the decoded values from being optimised away.
volatile std::uint64_t sink = 0;

std::int32_t little_endian(const unsigned char* b, int width, bool is_signed) {
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i) value = (value << 8) | b[i];
    if (width == 2) return is_signed ? static_cast<std::int16_t>(value) : static_cast<std::int32_t>(value);
    return static_cast<std::int32_t>(value);
}

void decode(const unsigned char* record, bbs::Field field) {
    if (field.kind == bbs::FieldKind::text) {
        const std::string_view text = bbs::field_text(record, field);
        const auto* start = reinterpret_cast<const char*>(record + field.offset);
        if (text.data() != start || text.size() > static_cast<std::size_t>(field.width))
            fail("field_text outside its field");
        if (std::memchr(text.data(), 0, text.size())) fail("field_text holds a NUL");
        if (text.size() < static_cast<std::size_t>(field.width) && start[text.size()] != '\0')
            fail("field_text stopped before the end of its text");
        for (char c : text) sink = sink + static_cast<unsigned char>(c);
        return;
    }
    const std::int32_t value = bbs::field_value(record, field);
    if (value != little_endian(record + field.offset, field.width, field.kind == bbs::FieldKind::int16))
        fail("field_value differs from the little-endian bytes");
    sink = sink + static_cast<std::uint32_t>(value);
}

void decode_words(const unsigned char* record) {
    for (bbs::CodeField code : code_fields) {
        const auto value = static_cast<std::uint16_t>(bbs::field_value(record, bbs::code_field(code)));
        if (const char* word = bbs::detail_word(code, value)) sink = sink + std::strlen(word);
        if (const char* line = bbs::report_line(code, value)) {
            const std::size_t length = std::strlen(line);
            if (length == 0 || line[length - 1] != '\n') fail("a report line without its line end");
            sink = sink + length;
        }
    }
}

// The table holds the file exactly: one block per record in file order,
// the short last one zero-filled, at most slot_count of them, the rest
// counted as left out.
void check_table(const bbs::RecordTable& table, const fuzz::Bytes& file) {
    const auto block = static_cast<std::size_t>(table.block_size);
    const long records = static_cast<long>((file.size() + block - 1) / block);
    const long held = std::min<long>(records, table.slot_count);
    if (table.count != held) fail("a table holds the wrong number of records");
    if (table.left_out != records - held) fail("a table counts the wrong number left out");
    for (int i = 0; i < table.slot_count; ++i) {
        const unsigned char* r = table.record(i);
        if ((r != nullptr) != (i < table.count)) fail("a slot outside the count holds a block, or one inside none");
        if (!r) continue;
        const std::size_t start = static_cast<std::size_t>(i) * block;
        const std::size_t present = std::min(block, file.size() - start);
        if (std::memcmp(r, file.data() + start, present) != 0) fail("a record differs from its file");
        for (std::size_t k = present; k < block; ++k)
            if (r[k] != 0) fail("the tail of a short record is not zero");
    }
}

void check_released(const bbs::RecordTable& table) {
    if (table.count != 0) fail("a released table still counts records");
    for (int i = 0; i < table.slot_count; ++i)
        if (table.record(i)) fail("a released table still holds a block");
}

using Decoder = void (*)(const unsigned char* record);

void decode_user(const unsigned char* record) {
    for (const bbs::Field& field : user_fields) decode(record, field);
    decode_words(record);
}

void decode_conference(const unsigned char* record) {
    decode(record, bbs::conference_field::marked);
    decode(record, bbs::conference_field::name);
}

void decode_file_area(const unsigned char* record) {
    decode(record, bbs::file_area_field::marked);
    decode(record, bbs::file_area_field::name);
}

void decode_access(const unsigned char* entry) {
    const bool flagged = bbs::access_flagged(entry);
    if (flagged != (little_endian(entry, 2, true) == 1)) fail("access_flagged disagrees with access_flag");
    sink = sink + (flagged ? 1u : 0u);
}

// The table as a load of the file left it, every record decoded, then
// released.
void check_decode_release(bbs::RecordTable& table, const fuzz::Bytes& file, Decoder decode_record) {
    check_table(table, file);
    for (int i = 0; i < table.count; ++i) decode_record(table.record(i));
    bbs::release_table(table);
    check_released(table);
}

void check_system_data(const std::unique_ptr<bbs::SystemDataRecord>& data, const fuzz::Bytes& file) {
    const std::size_t expected = std::min<std::size_t>(file.size(), sizeof data->bytes);
    if (data->length != static_cast<int>(expected)) fail("sysdat1.dat read to the wrong length");
    if (expected > 0 && std::memcmp(data->bytes, file.data(), expected) != 0) fail("sysdat1.dat read wrong");
    for (std::size_t k = expected; k < sizeof data->bytes; ++k)
        if (data->bytes[k] != 0) fail("sysdat1.dat has bytes past its end");
    const bbs::Field sysop = bbs::system_field::sysop_level;
    const bbs::Field new_user = bbs::system_field::new_user_level;
    if (data->sysop_level_known() != (data->length >= sysop.offset + sysop.width))
        fail("the sysop level known without its bytes, or unknown with them");
    if (data->new_user_level_known() != (data->length >= new_user.offset + new_user.width))
        fail("the new-user level known without its bytes, or unknown with them");
    if (data->sysop_level() != little_endian(data->bytes + sysop.offset, 2, true)) fail("the sysop level misread");
    if (data->new_user_level() != little_endian(data->bytes + new_user.offset, 2, true))
        fail("the new-user level misread");
}

struct Loaded {
    bbs::RecordTable& table;
    Decoder decode_record;
};

void from_memory(const fuzz::Bytes& file) {
    for (const Loaded& loaded :
         {Loaded{bbs::user_table, decode_user}, Loaded{bbs::conference_table, decode_conference},
          Loaded{bbs::file_area_table, decode_file_area}, Loaded{bbs::conference_access_table, decode_access},
          Loaded{bbs::file_area_access_table, decode_access}}) {
        bbs::MemoryBytes bytes(file);
        bbs::load_table(loaded.table, bytes);
        check_decode_release(loaded.table, file, loaded.decode_record);
    }
    bbs::MemoryBytes bytes(file);
    check_system_data(bbs::load_system_data(bytes), file);
}

// The same bytes read through a failure at fail_at: the whole records
// before it, and the failure kept, unless the table filled before the
// reads reached it or the file ended first.
void with_failure(const fuzz::Bytes& file, std::size_t fail_at, int error) {
    for (bbs::RecordTable* table : {&bbs::user_table, &bbs::conference_table, &bbs::file_area_table,
                                    &bbs::conference_access_table, &bbs::file_area_access_table}) {
        const auto block = static_cast<std::size_t>(table->block_size);
        const std::size_t limit = static_cast<std::size_t>(table->slot_count) * block;
        bbs::test::FailingBytes bytes(file, fail_at, error);
        bbs::load_table(*table, bytes);
        const bool reached = fail_at <= file.size() && fail_at < limit;
        if (!reached) {
            check_table(*table, file);
            if (!table->read.whole()) fail("a read that never reached the failure is not whole");
        } else {
            if (!table->read.failed() || table->read.error != error) fail("a failed read is not kept");
            if (table->count != static_cast<long>(fail_at / block)) fail("a failed read holds the wrong records");
            if (table->read.records_read != table->count) fail("a failed read says the wrong record");
            for (int i = 0; i < table->count; ++i)
                if (std::memcmp(table->record(i), file.data() + static_cast<std::size_t>(i) * block, block) != 0)
                    fail("a record before the failure differs from its file");
        }
        bbs::release_table(*table);
        check_released(*table);
    }
    bbs::test::FailingBytes bytes(file, fail_at, error);
    const auto data = bbs::load_system_data(bytes);
    if (fail_at < std::min<std::size_t>(file.size() + 1, sizeof data->bytes) &&
        (data->sysop_level_known() || data->new_user_level_known()))
        fail("a level known from a read that failed");
}

// The access loaders load users.dat after their own file.
void check_access(bbs::RecordTable& access, void (*load)(std::int16_t), std::int16_t index, const fuzz::Bytes& file) {
    load(index);
    check_table(bbs::user_table, file);
    check_decode_release(access, file, decode_access);
    bbs::release_table(bbs::user_table);
    check_released(bbs::user_table);
}

void through_files(const fuzz::Bytes& file) {
    const fuzz::ScratchNode& node = fuzz::scratch_node();
    const std::uint8_t first = file.empty() ? 0 : file[0];
    const bool upper = (first & 0x80) != 0;
    const auto index = static_cast<std::int16_t>(first & 0x7F);

    node.clear();
    for (const char* name : {"mwork/users.dat", "mwork/mconf.dat", "mwork/farea.dat", "sysdat1.dat"})
        node.write(fuzz::node_file(name, upper), file);
    node.write(fuzz::node_file("mwork/" + bbs::access_file_name('M', index, ".lmr"), upper), file);
    node.write(fuzz::node_file("mwork/" + bbs::access_file_name('F', index, ".usr"), upper), file);

    bbs::compose_paths(node.path());
    for (const std::string* path : {&bbs::users_path, &bbs::conferences_path, &bbs::file_areas_path})
        if (!bbs::file_exists(*path)) fail("file_exists misses a file that is there");

    bbs::load_users();
    check_decode_release(bbs::user_table, file, decode_user);
    bbs::load_conferences();
    check_decode_release(bbs::conference_table, file, decode_conference);
    bbs::load_file_areas();
    check_decode_release(bbs::file_area_table, file, decode_file_area);
    check_access(bbs::conference_access_table, bbs::load_conference_access, index, file);
    check_access(bbs::file_area_access_table, bbs::load_file_area_access, index, file);
    check_system_data(bbs::load_system_data(), file);
}

// Writing and reading the six files costs several times what loading from
// memory does, so only an input whose length is a multiple of this goes
// through them.
constexpr std::size_t through_files_every = 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz::Bytes file(data, data + size);
    bbs::reset_bbs_state();
    from_memory(file);
    if (size >= 2) {
        const std::size_t drawn = data[size - 2] | static_cast<std::size_t>(data[size - 1]) << 8;
        with_failure(file, drawn % (size + 2), (data[size - 1] & 1) != 0 ? EIO : EACCES);
    }
    if (size % through_files_every == 0) through_files(file);
    bbs::reset_bbs_state();
    return 0;
}
