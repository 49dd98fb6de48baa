// sysdat1.dat, in the node directory itself: only the sysop and new-user
// levels are read from its first 256 bytes.

#include "bbs/bbs.h"
#include "bbs/read_only_file.h"

#include <cstring>

namespace kzr::bbs {

namespace {

bool covers(const SystemDataRecord& data, Field field) { return data.length >= field.offset + field.width; }

}  // namespace

bool SystemDataRecord::sysop_level_known() const { return covers(*this, system_field::sysop_level); }

bool SystemDataRecord::new_user_level_known() const { return covers(*this, system_field::new_user_level); }

std::int16_t SystemDataRecord::sysop_level() const {
    return static_cast<std::int16_t>(field_value(bytes, system_field::sysop_level));
}

std::int16_t SystemDataRecord::new_user_level() const {
    return static_cast<std::int16_t>(field_value(bytes, system_field::new_user_level));
}

std::unique_ptr<SystemDataRecord> load_system_data() {
    ReadOnlyFile file(node_dir + "\\sysdat1.dat");
    return load_system_data(file);
}

std::unique_ptr<SystemDataRecord> load_system_data(ByteSource& file) {
    auto data = std::make_unique<SystemDataRecord>();
    // Read until the block is full or the file ends, so that a read cut
    // short does not leave a level unknown that the file holds.
    const Records first = read_records(file, 1, sizeof data->bytes, sizeof data->bytes);
    data->read = first.read;
    // Only bytes of a read that went through give a level.
    if (!first.read.whole()) return data;
    std::memcpy(data->bytes, first.bytes.data(), first.bytes.size());
    data->length = static_cast<int>(first.bytes.size());
    return data;
}

}  // namespace kzr::bbs
