/*
 * Records changes of the field and rule values as QUndoStack entries of packed states. Record
 * packs the field and CurrentRules, pairs the new state with the one last recorded, and pushes a
 * Change. Undo and redo go through Restore, which writes the window's field and the process-wide
 * rule values and makes that state the recorded one, so the next Record starts from it.
 */
#include "FieldHistory.h"

#include <QUndoCommand>
#include <utility>

namespace history {

PackedState::PackedState(const life::TCellField& field, const life::RuleValues& rules)
    : rules_(rules) {
    // Cell i goes to bit i%8 of byte i/8, so cell 10 lands in bit 2 of byte 1; any nonzero cell
    // counts as live.
    for (std::size_t i = 0; i < field.bytes.size(); ++i)
        if (field.bytes[i] != 0) bits_[i / 8] |= static_cast<std::uint8_t>(1u << (i % 8));
}

void PackedState::Unpack(life::TCellField& field, life::RuleValues& rules) const {
    // Every cell is overwritten, so only 0 and 1 come back.
    for (std::size_t i = 0; i < field.bytes.size(); ++i)
        field.bytes[i] = static_cast<std::uint8_t>((bits_[i / 8] >> (i % 8)) & 1u);
    rules = rules_;
}

bool PackedState::Holds(const life::TCellField& field, const life::RuleValues& rules) const {
    // Each call packs a complete new state just to compare it.
    return PackedState(field, rules).bits_ == bits_ && rules == rules_;
}

// The change is made by the time it is recorded: the push's own redo is skipped.
class FieldHistory::Change : public QUndoCommand {
  public:
    Change(FieldHistory& history, std::shared_ptr<const PackedState> before,
           std::shared_ptr<const PackedState> after)
        : history_(history), before_(std::move(before)), after_(std::move(after)) {}

    void undo() override { history_.Restore(before_); }
    void redo() override {
        // push calls redo at once; at that point the change is already in the field, so the first
        // call only sets the flag.
        if (pushed_) history_.Restore(after_);
        pushed_ = true;
    }

  private:
    FieldHistory& history_;
    std::shared_ptr<const PackedState> before_, after_;
    bool pushed_ = false;
};

FieldHistory::FieldHistory(life::TCellField& field) : field_(field) {
    stack_.setUndoLimit(EntryLimit);
    Start();
}

void FieldHistory::Start() {
    stack_.clear();
    recorded_ = std::make_shared<const PackedState>(field_, life::CurrentRules());
}

void FieldHistory::Record() {
    auto now = std::make_shared<const PackedState>(field_, life::CurrentRules());
    // The old state becomes this entry's before, and the new one is shared as the next entry's
    // before.
    auto before = std::exchange(recorded_, now);
    stack_.push(new Change(*this, std::move(before), std::move(now)));
}

bool FieldHistory::ChangedSinceRecorded() const {
    return !recorded_->Holds(field_, life::CurrentRules());
}

bool FieldHistory::Undo() {
    if (!stack_.canUndo()) return false;
    stack_.undo();
    return true;
}

bool FieldHistory::Redo() {
    if (!stack_.canRedo()) return false;
    stack_.redo();
    return true;
}

void FieldHistory::Restore(const std::shared_ptr<const PackedState>& state) {
    life::RuleValues rules;
    state->Unpack(field_, rules);
    life::ContinueLifeMin = rules.continueLifeMin;
    life::ContinueLifeMax = rules.continueLifeMax;
    life::BornCount = rules.bornCount;
    // Later comparisons, and the before of the next Record, start from the restored state.
    recorded_ = state;
}

}  // namespace history
