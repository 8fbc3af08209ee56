// The way back: every change of the field or the rule values is one entry of
// a QUndoStack, holding the state before it and the state after it. A state
// packs the field into a bit per cell (about 1 KB) beside the three rule
// values, and an entry shares its state before with the entry before it, so
// the EntryLimit entries kept take about 1.1 MB. The oldest go first.
//
// The window calls Record after each change; undo and redo put the field
// and the process-wide rule values back exactly. The random generator is no
// part of a state: after an undo it goes on from where it was.
#pragma once

#include <QUndoStack>
#include <array>
#include <cstdint>
#include <memory>

#include "CellField.h"
#include "Rules.h"

namespace history {

inline constexpr int EntryLimit = 1000;

// The field, a bit per cell, and the three rule values.
class PackedState {
  public:
    PackedState(const life::TCellField& field, const life::RuleValues& rules);

    // Cells come back as 1 and 0, the only values the program stores.
    void Unpack(life::TCellField& field, life::RuleValues& rules) const;
    bool Holds(const life::TCellField& field, const life::RuleValues& rules) const;

  private:
    std::array<std::uint8_t, (life::CellCount + 7) / 8> bits_{};
    life::RuleValues rules_;
};

class FieldHistory {
  public:
    // `field` is the window's own, which undo and redo write into.
    explicit FieldHistory(life::TCellField& field);

    // Forgets every entry: the field and the rule values as they are now
    // are where the history starts.
    void Start();

    // One entry, from the state last recorded (or restored) to the field and
    // the rule values as they are now.
    void Record();

    // Whether the field or the rule values differ from the state last
    // recorded or restored.
    bool ChangedSinceRecorded() const;

    // Go back over the last entry, or forward over the next; false, and
    // nothing changes, when there is none.
    bool Undo();
    bool Redo();

    bool CanUndo() const { return stack_.canUndo(); }
    bool CanRedo() const { return stack_.canRedo(); }
    // Tells of every change of CanUndo or CanRedo.
    const QUndoStack& Stack() const { return stack_; }

    int Count() const { return stack_.count(); }
    int Index() const { return stack_.index(); }

  private:
    class Change;
    void Restore(const std::shared_ptr<const PackedState>& state);

    life::TCellField& field_;
    QUndoStack stack_;
    std::shared_ptr<const PackedState> recorded_;
};

}  // namespace history
