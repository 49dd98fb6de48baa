// What every screen test shares: a scripted display that records each
// screen shown before a wait for a key, a key script parser, pictures of
// the 80 x 25 grid as text and colour rows, and the one state reset.
#pragma once

#include "screen/screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kzr::testing {

// Puts every layer back to its start-up state (app::reset_program_state).
void reset_all();

// Thrown by ScriptedDisplay when a screen waits for a key the script lacks.
struct KeysExhausted {};

// Key script: characters stand for themselves; <Up> <Down> <Left> <Right>
// <PgUp> <PgDn> <Home> <End> <Ins> <Del> <F1>..<F12> are extended keys;
// <Enter> <Esc> <Bs> <Del127> their codes; <0> a bare 0; <<> a "<".
std::vector<int> parse_keys(std::string_view script);

class ScriptedDisplay : public screen::Display {
public:
    explicit ScriptedDisplay(std::vector<int> keys) : keys_(std::move(keys)) {}
    void present(const screen::Grid& grid) override { frames.push_back(grid); }
    int wait_key() override;
    std::size_t keys_left() const { return keys_.size() - next_; }

    // frames[k] is the screen as it stood when the (k+1)-th key was awaited.
    std::vector<screen::Grid> frames;

private:
    std::vector<int> keys_;
    std::size_t next_ = 0;
};

// Runs a hook before each key is handed out, with the count of keys handed
// out before it, so that a file can change while a screen is open.
class HookedDisplay : public ScriptedDisplay {
public:
    HookedDisplay(std::vector<int> keys, std::function<void(int)> hook)
        : ScriptedDisplay(std::move(keys)), hook_(std::move(hook)) {}
    int wait_key() override {
        hook_(waits_++);
        return ScriptedDisplay::wait_key();
    }

private:
    std::function<void(int)> hook_;
    int waits_ = 0;
};

// The grid's rows as UTF-8 text, trailing blanks kept: 25 rows of 80 glyphs.
std::vector<std::string> text_rows(const screen::Grid& grid);
std::string text_row(const screen::Grid& grid, int row);
// Text of cells x..x+length-1 of a row.
std::string text_at(const screen::Grid& grid, int x, int y, int length);

// Colour rows: one character a cell, from a legend of attribute to letter
// (make_attr(fore, back)); an attribute not in the legend shows as '?'.
using Legend = std::map<std::uint8_t, char>;
std::vector<std::string> colour_rows(const screen::Grid& grid, const Legend& legend);

// Compares picture rows and prints the whole picture on a mismatch.
::testing::AssertionResult rows_equal(const std::vector<std::string>& actual, const std::vector<std::string>& expected);

// Base fixture: resets all state before and after each test and runs the
// code under test on a scripted display.
class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs body with the keys as the only input; returns false when the
    // script ran out (the screen was still waiting for a key).
    template <typename Body>
    bool run(std::string_view script, Body body) {
        display_ = std::make_unique<ScriptedDisplay>(parse_keys(script));
        screen::set_display(display_.get());
        try {
            body();
        } catch (const KeysExhausted&) {
            return false;
        }
        return true;
    }

    // Every screen shown so far, one before each key awaited.
    const std::vector<screen::Grid>& frames() const { return display_->frames; }
    // The screen shown when the script ran out (the last wait).
    const screen::Grid& last_frame() const { return display_->frames.back(); }

    std::unique_ptr<ScriptedDisplay> display_;
};

}  // namespace kzr::testing
