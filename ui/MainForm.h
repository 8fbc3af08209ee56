// The main window: it owns the cell field, shows its picture, runs it on a
// timer and carries every command of the program.
#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QMainWindow>
#include <QStringList>
#include <array>
#include <memory>
#include <optional>

#include "FieldHistory.h"
#include "FieldPicture.h"
#include "HexGeometry.h"
#include "Life.h"
#include "Stroke.h"

class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QLabel;
class QTimer;

namespace Ui {
class TfrmMain;
}

class TfrmMain : public QMainWindow {
    Q_OBJECT

  public:
    // `arguments` is the program's command line; the first after the
    // program name may name a pattern file to open when first shown.
    explicit TfrmMain(QStringList arguments = {}, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // The squared distance in pixels within which a click picks a cell centre.
    static constexpr double PickRadius2 = hexgeom::PickRadius2;

    const life::TCellField& field() const { return Field; }
    int frameRate() const { return FrameRate; }
    const QImage& background() const { return Background; }

    // The tool bar is a fixed part of the window: no menu offers to hide it.
    QMenu* createPopupMenu() override { return nullptr; }

  protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void FormCreate();
    void FormShow();
    void ConnectCommands();
    void ApplyDesignSizes();
    void FitFrameToDesignSize();
    void SizePicture();
    QString ChoosePatternFile(bool save);
    void AddKeys();
    void OpenFirstMenu();

    // Refreshing.
    void ShowField();
    void UpdateControls();
    void LoadPattern(const QString& path);
    void UpdateEditActions();
    void TakePattern(const life::Pattern& pattern);
    void WarnOfDroppedCells();

    // The picture.
    void CalcCenters();
    QImage MakeBackground(const life::TCellField& field) const;
    QImage MakeFieldPicture(const life::TCellField& field) const;

    // Commands.
    void actClearExecute();
    void actRandomExecute();
    void actStartExecute();
    void actStopExecute();
    void actStepExecute();
    void actExitExecute();
    void actOpenExecute();
    void actSaveExecute();
    void actHelpExecute();
    void actAboutExecute();
    void actOptionsExecute();
    void actTimeExecute();
    void TimerTimer();
    void imgMouseDown(Qt::MouseButton button, int x, int y);

    // Gestures with a shortcut of the window and no menu item or button.
    void AddGestures();
    void actUndoExecute();
    void actRedoExecute();
    void actCopyExecute();
    void actPasteExecute();
    void DropFile(const QString& path);
    void AddFieldMenu();
    void ShowFieldMenu(const QPoint& global);
    void ShowFieldMenuAtField();
    // After a dialog or message box closes: the window beneath takes the
    // keyboard back, and no tool button stays lit for a mouse that has gone.
    void AfterDialogClosed(QWidget* dialog);
    void UnlightToolButtons();
    bool TakesDrop(const QDropEvent* event) const;

    // Every change of the field or the rules is one entry of the history:
    // `change` runs, and the entry is recorded also when it fails half way.
    template <class Change>
    void Recorded(Change&& change);
    // A click or a stroke is recorded once the button is up.
    void ConnectHistory();
    void RecordEdit();
    // An entry only when the field or the rule values have changed.
    void RecordChange();

    // Drawing by dragging: the press has toggled its cell as a click does,
    // moves with the left button held paint, the release ends the stroke.
    void ConnectStroke();
    void imgStrokeBegin(Qt::MouseButton button, int x, int y);
    void imgMouseMove(Qt::MouseButtons buttons, int x, int y);
    void imgMouseUp(Qt::MouseButton button, int x, int y);
    void EndStroke();
    void PostStrokeRedraw();
    void ShowStroke();
    stroke::PixelRect ShownPicture() const;

    // What a screen reader reads: names, and the field's live cells and run state.
    void NameForAccessibility();
    void DescribeField();

    std::unique_ptr<Ui::TfrmMain> ui;
    QTimer* Timer = nullptr;
    QLabel* StatusText = nullptr;
    QAction* actUndo = nullptr;
    QAction* actRedo = nullptr;
    QAction* actCopy = nullptr;
    QAction* actPaste = nullptr;
    QMenu* FieldMenu = nullptr;
    // Where the file dialogs open: the folder last chosen outside the samples.
    QString PatternFolder;

    life::TCellField Field;
    QImage Background;
    mutable std::optional<fieldpicture::LiveCellPainter> CellPainter;
    std::array<hexgeom::PointD, life::CellCount> Centers{};
    int FrameRate = 10;
    history::FieldHistory History{Field};
    bool EditPending = false;  // a left press on the picture, not yet recorded

    // The window's outer size, frame included, and the frame last allowed for.
    QSize DesignSize;
    QSize FrameAllowed{0, 0};

    QStringList Arguments;
    bool FirstShowDone = false;

    stroke::CellStroke Stroke;
    bool StrokePainted = false;  // cells painted since the stroke's last picture
    bool StrokeRedrawPosted = false;

    QElapsedTimer SinceDescribed;
    bool DescribedRunning = false;
};
