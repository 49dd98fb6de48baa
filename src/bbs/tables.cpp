// The record tables and their loaders: a BBS file is read one record per
// operating-system read, up to the table's limit, and its records held in
// blocks of their own.

#include "bbs/bbs.h"
#include "bbs/read_only_file.h"

#include <cerrno>
#include <cstring>
#include <new>

namespace kzr::bbs {

RecordTable::RecordTable(int slots_in_table, int bytes_per_record)
    : slot_count(slots_in_table), block_size(bytes_per_record), slots(static_cast<std::size_t>(slots_in_table)) {}

RecordTable user_table{user_slots, user_record_size};
RecordTable conference_table{conference_slots, conference_record_size};
RecordTable file_area_table{file_area_slots, file_area_record_size};
RecordTable conference_access_table{access_slots, conference_access_record_size};
RecordTable file_area_access_table{access_slots, file_area_access_record_size};

void release_table(RecordTable& table) {
    for (int i = 0; i < table.count; ++i) table.slots[static_cast<std::size_t>(i)].reset();
    table.count = 0;
}

void load_table(RecordTable& table, std::string_view dos_path) {
    ReadOnlyFile file(dos_path);
    load_table(table, file);
}

void load_table(RecordTable& table, ByteSource& file) {
    release_table(table);
    table.left_out = 0;
    const Records records = read_records(file, table.block_size, table.slot_count);
    table.read = records.read;
    // Whole records the table has no room for; a partial tail counts as one.
    if (records.read.records_in_file > table.slot_count)
        table.left_out = records.read.records_in_file - table.slot_count;

    const std::size_t record_bytes = static_cast<std::size_t>(table.block_size);
    for (long i = 0; i < records.count(); ++i) {
        std::unique_ptr<unsigned char[]> block(new (std::nothrow) unsigned char[record_bytes]);
        if (!block) {
            // What could not be held is not shown as the whole file.
            table.read.error = ENOMEM;
            table.read.records_read = i;
            return;
        }
        std::memcpy(block.get(), records.record(i), record_bytes);
        table.slots[static_cast<std::size_t>(table.count)] = std::move(block);
        ++table.count;
    }
}

void load_users() { load_table(user_table, users_path); }
void load_conferences() { load_table(conference_table, conferences_path); }
void load_file_areas() { load_table(file_area_table, file_areas_path); }

void reset_bbs_state() {
    for (RecordTable* table :
         {&user_table, &conference_table, &file_area_table, &conference_access_table, &file_area_access_table}) {
        release_table(*table);
        table->left_out = 0;
        table->read = {};
    }
    node_dir.clear();
    users_path.clear();
    conferences_path.clear();
    file_areas_path.clear();
}

}  // namespace kzr::bbs
