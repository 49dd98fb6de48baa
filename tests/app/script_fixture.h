// What the script mode tests share: a node directory of their own with the
// paths composed from it, every layer reset around each test, and a reader
// of RFC 4180 CSV to take an export apart again.
#pragma once

#include "bbs/bbs.h"
#include "bbs_writer.h"
#include "support/harness.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace kzr::app::test {

class ScriptModeTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::reset_all();
        node.compose();
    }
    void TearDown() override { testing::reset_all(); }

    writer::NodeDir node;
};

// The records of an RFC 4180 text: fields split at commas, quoted fields
// with their doubled quotes undone, records ended by LF. Fails the test
// on a CR, a quote inside an unquoted field or an unclosed quote.
inline std::vector<std::vector<std::string>> read_csv(std::string_view text) {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string field;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '"' && field.empty()) {
            ++i;
            for (;;) {
                if (i >= text.size()) {
                    ADD_FAILURE() << "unclosed quote";
                    return rows;
                }
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text[i++];
            }
        }
        if (i >= text.size()) break;
        const char c = text[i];
        if (c == ',') {
            row.push_back(std::move(field));
            field.clear();
            ++i;
        } else if (c == '\n') {
            row.push_back(std::move(field));
            field.clear();
            rows.push_back(std::move(row));
            row.clear();
            ++i;
        } else if (c == '"' || c == '\n' || c == '\r') {
            ADD_FAILURE() << "stray byte " << static_cast<int>(c) << " at " << i;
            return rows;
        } else {
            field += c;
            ++i;
        }
    }
    if (!field.empty() || !row.empty()) ADD_FAILURE() << "last record without LF";
    return rows;
}

}  // namespace kzr::app::test
