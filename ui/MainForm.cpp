#include "MainForm.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>

#include "Accessibility.h"
#include "DesignScale.h"
#include "ErrorReport.h"
#include "FileDrop.h"
#include "OptionsForm.h"
#include "PatternText.h"
#include "PlatformServices.h"
#include "RussianFileDetails.h"
#include "SamplePatterns.h"
#include "SpeedForm.h"
#include "ToolBarOverflow.h"
#include "ui_MainForm.h"

namespace {

// "*" rather than "*.*", which on most systems would hide names without a dot.
const char* const PatternFilters[] = {"Файлы игры Тамбрис (*.tmb)", "Все файлы (*)"};
const char* const HelpFileName = "Tambris.chm";

QString Title() {
    return QString::fromUtf8(errorreport::ApplicationTitle);
}

// The file dialogs of the open and save commands. Saving also needs the
// folder to exist; the dialog says so and stays open, as it does itself for
// a missing file to open.
class PatternFileDialog : public QFileDialog {
  public:
    PatternFileDialog(QWidget* parent, bool save, const QString& folder)
        : QFileDialog(parent, save ? QStringLiteral("Сохранение игры")
                                   : QStringLiteral("Открытие файла игры")) {
        setObjectName(save ? QStringLiteral("SaveDialog") : QStringLiteral("OpenDialog"));
        setAcceptMode(save ? AcceptSave : AcceptOpen);
        setFileMode(save ? AnyFile : ExistingFile);  // a save asks before overwriting
        QStringList filters;
        for (const char* filter : PatternFilters) filters << QString::fromUtf8(filter);
        setNameFilters(filters);
        selectNameFilter(filters.first());
        setDefaultSuffix(QStringLiteral("tmb"));
        setDirectory(folder);  // not the folder Qt remembers, which may be the samples'
        if (!save) samplepatterns::AddToSideBar(*this, samplepatterns::Folder());
        filedetails::ShowInRussian(this);
    }

    void accept() override {
        const QStringList files = selectedFiles();
        if (acceptMode() == AcceptSave && !files.isEmpty()) {
            const QFileInfo target(files.first());
            if (!target.isDir() && !QFileInfo(target.path()).isDir()) {
                QMessageBox::warning(
                    this, windowTitle(),
                    QCoreApplication::translate("QFileDialog",
                                                "%1\nDirectory not found.\nPlease verify the "
                                                "correct directory name was given.")
                        .arg(QDir::toNativeSeparators(target.path())));
                return;
            }
        }
        QFileDialog::accept();
    }
};

}  // namespace

TfrmMain::TfrmMain(QStringList arguments, QWidget* parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::TfrmMain>()), Arguments(std::move(arguments)) {
    accessibility::InstallInterfaces();
    ui->setupUi(this);
    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setTimerType(Qt::PreciseTimer);
    StatusText = new QLabel(ui->StatusBar);
    StatusText->setObjectName(QStringLiteral("StatusText"));
    ui->StatusBar->addWidget(StatusText, 1);
    ApplyDesignSizes();
    AddGestures();
    AddKeys();
    AddFieldMenu();
    ConnectCommands();
    ConnectStroke();
    ConnectHistory();
    NameForAccessibility();
    PatternFolder = QDir::currentPath();
    qApp->installEventFilter(this);  // to see every dialog of the window close
    FormCreate();
}

TfrmMain::~TfrmMain() {
    // The image reports losing the mouse while it is torn down with the window.
    ui->img->disconnect(this);
}

void TfrmMain::ApplyDesignSizes() {
    using designscale::Scaled;
    DesignSize = Scaled(this, QSize(696, 480));
    resize(DesignSize);  // until a window manager frames it
    move(Scaled(this, 303), Scaled(this, 202));

    // Tool bar: Clear, Random, Open, Save, an 8-pixel gap, Start, Stop, Step.
    auto* gap = new QWidget(ui->ToolBar1);
    gap->setObjectName(QStringLiteral("Splitter2"));
    gap->setFixedWidth(Scaled(this, 8));
    ui->ToolBar1->insertWidget(ui->actStart, gap);
    const std::pair<QAction*, const char*> buttons[] = {
        {ui->actClear, "ToolButton3"}, {ui->actRandom, "ToolButton4"}, {ui->actOpen, "ToolButton8"},
        {ui->actSave, "ToolButton5"},  {ui->actStart, "ToolButton1"},  {ui->actStop, "ToolButton2"},
        {ui->actStep, "ToolButton7"}};
    for (const auto& [action, name] : buttons) {
        QWidget* button = ui->ToolBar1->widgetForAction(action);
        button->setObjectName(QString::fromLatin1(name));
        button->setFixedSize(Scaled(this, QSize(80, 24)));
        button->setFocusPolicy(Qt::TabFocus);  // Tab reaches the buttons, a click keeps the focus
    }
    ui->ToolBar1->setFixedHeight(Scaled(this, 29));
    new ToolBarOverflow(ui->ToolBar1);
    ui->StatusBar->setFixedHeight(Scaled(this, 19));
}

void TfrmMain::ConnectCommands() {
    using errorreport::Guarded;
    const std::pair<QAction*, void (TfrmMain::*)()> commands[] = {
        {ui->actClear, &TfrmMain::actClearExecute}, {ui->actRandom, &TfrmMain::actRandomExecute},
        {ui->actStart, &TfrmMain::actStartExecute}, {ui->actTime, &TfrmMain::actTimeExecute},
        {ui->actStop, &TfrmMain::actStopExecute},   {ui->actExit, &TfrmMain::actExitExecute},
        {ui->actAbout, &TfrmMain::actAboutExecute}, {ui->actStep, &TfrmMain::actStepExecute},
        {ui->actHelp, &TfrmMain::actHelpExecute},   {ui->actOptions, &TfrmMain::actOptionsExecute},
        {ui->actSave, &TfrmMain::actSaveExecute},   {ui->actOpen, &TfrmMain::actOpenExecute},
        {actUndo, &TfrmMain::actUndoExecute},       {actRedo, &TfrmMain::actRedoExecute},
        {actCopy, &TfrmMain::actCopyExecute},       {actPaste, &TfrmMain::actPasteExecute}};
    for (const auto& [action, handler] : commands)
        connect(action, &QAction::triggered, this,
                Guarded(this, [this, handler = handler] { (this->*handler)(); }));
    connect(Timer, &QTimer::timeout, this, Guarded(this, [this] { TimerTimer(); }));
    connect(ui->img, &FieldImage::mouseDown, this, [this](Qt::MouseButton button, int x, int y) {
        errorreport::RunGuarded(this, [&] { imgMouseDown(button, x, y); });
    });
}

void TfrmMain::FormCreate() {
    FrameRate = 10;
    Timer->setInterval(1000 / FrameRate);
    SizePicture();
    CalcCenters();
    life::ClearField(Field);
    Background = MakeBackground(Field);
    ShowField();
    UpdateControls();
    History.Start();
}

// The design size is the outer one. The frame is known only once the window
// manager has put one round the window, so the inner size follows it then,
// unless the user has resized the window meanwhile.
void TfrmMain::FitFrameToDesignSize() {
    if (!isWindow() || isMaximized() || isFullScreen()) return;
    const QSize frame = frameGeometry().size() - size();
    if (frame == FrameAllowed || size() != DesignSize - FrameAllowed) return;
    FrameAllowed = frame;
    resize(DesignSize - frame);
}

void TfrmMain::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    FitFrameToDesignSize();
}

void TfrmMain::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    FitFrameToDesignSize();
}

// 1080 x 675 at a device pixel ratio of 1; the scrolled area leaves the
// first rows and columns of the picture out of view.
void TfrmMain::SizePicture() {
    const QSize shown = ui->img->sizeFor(QSize(hexgeom::PictureWidth, hexgeom::PictureHeight));
    ui->img->setFixedSize(shown);
    ui->img->move(-FieldImage::Anchor, -FieldImage::Anchor);
    ui->img->parentWidget()->resize(shown - QSize(FieldImage::Anchor, FieldImage::Anchor));
}

bool TfrmMain::event(QEvent* event) {
    const bool done = QMainWindow::event(event);
    if (event->type() == QEvent::ScreenChangeInternal) SizePicture();  // perhaps another ratio
    return done;
}

void TfrmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    FitFrameToDesignSize();
    if (FirstShowDone) return;
    FirstShowDone = true;
    // Once the window is on screen, so that a message box has it as owner.
    QMetaObject::invokeMethod(
        this, [this] { errorreport::RunGuarded(this, [this] { FormShow(); }); },
        Qt::QueuedConnection);
}

// The pattern named here is where the history starts, not an entry of it.
void TfrmMain::FormShow() {
    if (Arguments.size() < 2) return;
    const QString path = QFileInfo(Arguments.at(1)).absoluteFilePath();
    try {
        if (QFileInfo(path).isFile()) LoadPattern(path);
    } catch (...) {
        History.Start();
        throw;
    }
    History.Start();
    ShowField();
    UpdateControls();
}

// ---- The history -------------------------------------------------------------

template <class Change>
void TfrmMain::Recorded(Change&& change) {
    RecordEdit();
    try {
        change();
    } catch (...) {
        RecordChange();  // undo then gives back what was there before the failure
        throw;
    }
    RecordChange();
}

void TfrmMain::RecordChange() {
    if (History.ChangedSinceRecorded()) History.Record();
}

// A click, or a whole stroke, is one entry: recorded once the button is up,
// after the stroke's own handlers have ended it.
void TfrmMain::ConnectHistory() {
    using errorreport::RunGuarded;
    connect(ui->img, &FieldImage::mouseDown, this, [this](Qt::MouseButton button) {
        if (button == Qt::LeftButton && !Timer->isActive()) EditPending = true;
    });
    connect(ui->img, &FieldImage::mouseUp, this, [this](Qt::MouseButton button) {
        if (button == Qt::LeftButton) RunGuarded(this, [this] { RecordEdit(); });
    });
    connect(ui->img, &FieldImage::mouseGrabLost, this,
            [this] { RunGuarded(this, [this] { RecordEdit(); }); });
}

// What the mouse has changed since the press. Only then: a modal box that a
// command opens takes the mouse away from the picture in the middle of the
// command's change, which is recorded once the command is done.
void TfrmMain::RecordEdit() {
    if (!EditPending || Timer->isActive()) return;
    EditPending = false;
    RecordChange();
}

// ---- Refreshing -------------------------------------------------------------

void TfrmMain::ShowField() {
    // The picture is kept and only the cells that changed are painted again;
    // an empty field shows the background itself, shared rather than copied.
    if (life::LiveCellCount(Field) == 0) {
        ui->img->setPicture(Background);
    } else {
        if (!CellPainter) CellPainter.emplace(Background);
        ui->img->showField(Field, *CellPainter);
    }
    DescribeField();
}

void TfrmMain::UpdateControls() {
    const bool running = Timer->isActive();
    for (QAction* action : {ui->actStart, ui->actClear, ui->actRandom, ui->actOpen, ui->actSave,
                            ui->actOptions, ui->actStep})
        action->setEnabled(!running);
    ui->actStop->setEnabled(running);
    ui->actTime->setEnabled(true);
    UpdateEditActions();
    StatusText->setText(QStringLiteral("Продолжение жизни от %1 до %2, зарождение при %3 соседей")
                            .arg(life::ContinueLifeMin)
                            .arg(life::ContinueLifeMax)
                            .arg(life::BornCount));
    DescribeField();
}

// Each key of the field's menu works exactly when its item is enabled.
void TfrmMain::UpdateEditActions() {
    const bool running = Timer->isActive();
    actUndo->setEnabled(!running && History.CanUndo());
    actRedo->setEnabled(!running && History.CanRedo());
    const QMimeData* clipboard = QGuiApplication::clipboard()->mimeData();
    actPaste->setEnabled(!running && clipboard && clipboard->hasText());
    actCopy->setEnabled(true);
}

// RLE by its content, anything else as a pattern file.
void TfrmMain::LoadPattern(const QString& path) {
    const std::filesystem::path file = platform::ToFsPath(path);
    if (filedrop::HoldsRle(file))
        TakePattern(patterntext::LoadRle(file));
    else if (life::LoadField(Field, file).droppedCells)
        WarnOfDroppedCells();
}

// A pattern read from elsewhere takes over as a loaded file does.
void TfrmMain::TakePattern(const life::Pattern& pattern) {
    life::ContinueLifeMin = pattern.continueLifeMin;
    life::ContinueLifeMax = pattern.continueLifeMax;
    life::BornCount = pattern.bornCount;
    Field = pattern.field;
    if (pattern.droppedCells) WarnOfDroppedCells();
}

void TfrmMain::WarnOfDroppedCells() {
    QMessageBox box(QMessageBox::Warning, Title(), QString::fromUtf8(life::DroppedCellsWarning),
                    QMessageBox::Ok, this);
    box.exec();
}

// ---- The picture ------------------------------------------------------------

void TfrmMain::CalcCenters() {
    for (int c = 1; c <= life::CellCols; ++c)
        for (int r = 1; r <= life::CellRows; ++r)
            Centers[life::CellIndex(c, r)] = hexgeom::CellCenter(c, r);
}

QImage TfrmMain::MakeBackground(const life::TCellField& field) const {
    // The empty grid has three colours: kept as indexes, it takes a quarter of the memory.
    return life::LiveCellCount(field) == 0 ? fieldpicture::MakeEmptyGrid(QImage::Format_Indexed8)
                                           : fieldpicture::MakeBackground(field);
}

QImage TfrmMain::MakeFieldPicture(const life::TCellField& field) const {
    // An empty field shows the background itself, shared rather than copied.
    if (life::LiveCellCount(field) == 0) return Background;
    // Made at the first live cell, not at start: an empty field never needs it.
    if (!CellPainter) CellPainter.emplace(Background);
    return CellPainter->MakeFieldPicture(field);
}

// ---- Commands ---------------------------------------------------------------

void TfrmMain::actClearExecute() {
    Recorded([this] { life::ClearField(Field); });
    ShowField();
    UpdateControls();
}

void TfrmMain::actRandomExecute() {
    Recorded([this] { life::RandomField(Field); });
    ShowField();
    UpdateControls();
}

// A whole run, from here to "Стоп", is one entry.
void TfrmMain::actStartExecute() {
    RecordEdit();
    Timer->start();
    UpdateControls();
}

void TfrmMain::actStopExecute() {
    Timer->stop();
    RecordChange();
    UpdateControls();
}

void TfrmMain::actStepExecute() {
    Recorded([this] { life::NextGeneration(Field); });
    ShowField();
    UpdateControls();
}

void TfrmMain::actExitExecute() {
    close();
}

void TfrmMain::TimerTimer() {
    life::NextGeneration(Field);
    ShowField();
}

// Each dialog lives only while its command runs: freeing it also frees its
// name field's completion popup, which Enter can leave on the screen.
QString TfrmMain::ChoosePatternFile(bool save) {
    PatternFileDialog dialog(this, save, PatternFolder);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    const QString path = dialog.selectedFiles().first();
    // A save after opening a sample must not land among the samples.
    const QString folder = QFileInfo(path).absolutePath();
    const QString samples = samplepatterns::Folder();
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (samples.isEmpty() ||
        (canonical != samples && !canonical.startsWith(samples + QLatin1Char('/'))))
        PatternFolder = folder;
    return path;
}

void TfrmMain::actOpenExecute() {
    const QString path = ChoosePatternFile(false);
    if (path.isEmpty()) return;
    Recorded([&] { LoadPattern(path); });
    ShowField();
    UpdateControls();
}

void TfrmMain::actSaveExecute() {
    const QString path = ChoosePatternFile(true);
    if (path.isEmpty()) return;
    life::SaveField(Field, platform::ToFsPath(path));
    UpdateControls();
}

void TfrmMain::actHelpExecute() {
    const QString path = QDir::toNativeSeparators(QCoreApplication::applicationDirPath() +
                                                  QLatin1Char('/') + HelpFileName);
    if (QFileInfo(path).isFile()) {
        platform::OpenWithDesktopHandler(path);
        return;
    }
    QMessageBox box(QMessageBox::Critical, Title(),
                    QStringLiteral("Вызов справки невозможен.\nФайл \"%1\" не найден.").arg(path),
                    QMessageBox::Ok, this);
    box.exec();
}

void TfrmMain::actAboutExecute() {
    QMessageBox box(QMessageBox::NoIcon, Title(),
                    QStringLiteral("\"Тамбрис\"\nВизуализация модели \"Жизнь\" Дж.Конуэя\n"
                                   "Проект Tambris, 2026"),
                    QMessageBox::Ok, this);
    box.exec();
}

void TfrmMain::actOptionsExecute() {
    TfrmOptions dialog(this);
    dialog.setRules(life::ContinueLifeMin, life::ContinueLifeMax, life::BornCount);
    if (dialog.exec() != QDialog::Accepted) return;
    Recorded([&] {
        life::ContinueLifeMin = dialog.continueLifeMin();
        life::ContinueLifeMax = dialog.continueLifeMax();
        life::BornCount = dialog.bornCount();
    });
    UpdateControls();  // the status line shows the rules now in force
}

void TfrmMain::actTimeExecute() {
    TfrmSpeed dialog(this);
    dialog.setFrameRate(FrameRate);
    if (dialog.exec() != QDialog::Accepted) return;
    FrameRate = dialog.frameRate();
    Timer->setInterval(1000 / FrameRate);
    UpdateControls();
}

// ---- Gestures -----------------------------------------------------------------

// Window-wide shortcuts: they reach the window wherever its focus is, and
// never a dialog, whose own text fields keep Ctrl+Z, Ctrl+C and Ctrl+V.
void TfrmMain::AddGestures() {
    const auto add = [this](const char* name, QList<QKeySequence> keys) {
        auto* action = new QAction(this);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        return action;
    };
    actUndo = add("actUndo", {QKeySequence(Qt::CTRL | Qt::Key_Z)});
    actUndo->setText(QStringLiteral("&Отменить"));
    actRedo = add("actRedo", {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
                              QKeySequence(Qt::CTRL | Qt::Key_Y)});
    actRedo->setText(QStringLiteral("&Повторить"));
    actCopy = add("actCopy", {QKeySequence(Qt::CTRL | Qt::Key_C)});
    actCopy->setText(QStringLiteral("&Копировать"));
    actPaste = add("actPaste", {QKeySequence(Qt::CTRL | Qt::Key_V)});
    actPaste->setText(QStringLiteral("&Вставить"));
    setAcceptDrops(true);
    connect(&History.Stack(), &QUndoStack::canUndoChanged, this, [this] { UpdateEditActions(); });
    connect(&History.Stack(), &QUndoStack::canRedoChanged, this, [this] { UpdateEditActions(); });
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this,
            [this] { UpdateEditActions(); });
}

// Keys of the window that belong to no menu item: F10 opens the first menu,
// as on other desktops; F1 calls the help.
void TfrmMain::AddKeys() {
    const auto add = [this](const char* name, QKeySequence key) {
        auto* action = new QAction(this);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(key);
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        return action;
    };
    connect(add("actMenuKey", QKeySequence(Qt::Key_F10)), &QAction::triggered, this,
            [this] { OpenFirstMenu(); });
    connect(add("actHelpKey", QKeySequence(Qt::Key_F1)), &QAction::triggered, ui->actHelp,
            &QAction::trigger);
}

void TfrmMain::OpenFirstMenu() {
    menuBar()->setActiveAction(ui->mnuGame->menuAction());
}

// The field's own menu: the gestures that otherwise have only keys.
void TfrmMain::AddFieldMenu() {
    FieldMenu = new QMenu(this);
    FieldMenu->setObjectName(QStringLiteral("FieldMenu"));
    FieldMenu->addActions({actUndo, actRedo});
    FieldMenu->addSeparator();
    FieldMenu->addActions({actCopy, actPaste});
    ui->img->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->img, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { ShowFieldMenu(ui->img->mapToGlobal(at)); });
    // The keyboard's ways to it, wherever the focus is in the window.
    auto* key = new QAction(this);
    key->setObjectName(QStringLiteral("actFieldMenuKey"));
    key->setShortcuts({QKeySequence(Qt::SHIFT | Qt::Key_F10), QKeySequence(Qt::Key_Menu)});
    key->setShortcutContext(Qt::WindowShortcut);
    connect(key, &QAction::triggered, this, [this] { ShowFieldMenuAtField(); });
    addAction(key);
}

void TfrmMain::ShowFieldMenu(const QPoint& global) {
    UpdateEditActions();  // the clipboard may have changed without a word
    FieldMenu->popup(global);
}

// At the mouse when it is over the part of the field in view, else in the middle of that part.
void TfrmMain::ShowFieldMenuAtField() {
    QWidget* view = ui->sb->viewport();
    const QPoint mouse = view->mapFromGlobal(QCursor::pos());
    ShowFieldMenu(view->mapToGlobal(view->rect().contains(mouse) ? mouse : view->rect().center()));
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Hide) {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (dialog && dialog->isWindow())
            for (QWidget* owner = dialog->parentWidget(); owner; owner = owner->parentWidget())
                if (owner == this) {
                    AfterDialogClosed(dialog);
                    break;
                }
    }
    return QMainWindow::eventFilter(watched, event);
}

// Without a window manager nobody else gives the keyboard back.
void TfrmMain::AfterDialogClosed(QWidget* dialog) {
    QWidget* owner = dialog->parentWidget();
    QPointer<QWidget> beneath = owner ? owner->window() : this;
    QMetaObject::invokeMethod(
        this,
        [this, beneath] {
            if (!beneath || !beneath->isVisible()) return;
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && modal != beneath) return;  // another one has come up meanwhile
            if (QGuiApplication::focusWindow() != beneath->windowHandle())
                beneath->activateWindow();
            UnlightToolButtons();
        },
        Qt::QueuedConnection);
}

// A button lit when its dialog came up saw the mouse go only if it moved meanwhile.
void TfrmMain::UnlightToolButtons() {
    const QPoint mouse = QCursor::pos();
    for (QToolButton* button : ui->ToolBar1->findChildren<QToolButton*>()) {
        if (!button->underMouse()) continue;
        if (button->isVisible() && button->rect().contains(button->mapFromGlobal(mouse))) continue;
        button->setAttribute(Qt::WA_UnderMouse, false);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(button, &leave);
        button->update();
    }
}

void TfrmMain::actUndoExecute() {
    if (Timer->isActive()) return;
    EndStroke();
    RecordEdit();
    if (!History.Undo()) return;
    ShowField();
    UpdateControls();
}

void TfrmMain::actRedoExecute() {
    if (Timer->isActive()) return;
    EndStroke();
    RecordEdit();
    if (!History.Redo()) return;
    ShowField();
    UpdateControls();
}

// Changes nothing, so it also works while running.
void TfrmMain::actCopyExecute() {
    QGuiApplication::clipboard()->setText(QString::fromStdString(patterntext::CopyText(Field)));
}

void TfrmMain::actPasteExecute() {
    if (Timer->isActive()) return;
    const QByteArray text = QGuiApplication::clipboard()->text().toUtf8();
    const std::string_view content(text.constData(), std::size_t(text.size()));
    if (content.size() > patterntext::MaxTextBytes ||
        patterntext::KindOf(content) == patterntext::Kind::Neither) {
        QMessageBox box(QMessageBox::Warning, Title(),
                        QString::fromUtf8(patterntext::NoPatternText), QMessageBox::Ok, this);
        box.exec();
        return;
    }
    Recorded([&] { TakePattern(patterntext::Read(content)); });
    ShowField();
    UpdateControls();
}

bool TfrmMain::TakesDrop(const QDropEvent* event) const {
    return !Timer->isActive() && (event->possibleActions() & Qt::CopyAction) &&
           !filedrop::DroppableFile(event->mimeData()).isEmpty();
}

void TfrmMain::dragEnterEvent(QDragEnterEvent* event) {
    if (!TakesDrop(event)) return event->ignore();
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void TfrmMain::dragMoveEvent(QDragMoveEvent* event) {
    if (!TakesDrop(event)) return event->ignore();
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

// Read once the drop is over, so that the source is not kept waiting while
// a message box is up.
void TfrmMain::dropEvent(QDropEvent* event) {
    if (!TakesDrop(event)) return event->ignore();
    event->setDropAction(Qt::CopyAction);
    event->accept();
    const QString path = filedrop::DroppableFile(event->mimeData());
    QMetaObject::invokeMethod(
        this, [this, path] { errorreport::RunGuarded(this, [&] { DropFile(path); }); },
        Qt::QueuedConnection);
}

// As "Открыть" with that file.
void TfrmMain::DropFile(const QString& path) {
    if (Timer->isActive()) return;
    Recorded([&] { LoadPattern(path); });
    ShowField();
    UpdateControls();
}

// ---- Mouse editing ----------------------------------------------------------

void TfrmMain::imgMouseDown(Qt::MouseButton button, int x, int y) {
    if (button != Qt::LeftButton || Timer->isActive()) return;
    const hexgeom::CellRef cell = hexgeom::PickCell(Centers, x, y);
    if (cell.c > 0 && cell.r > 0) Field(cell.c, cell.r) ^= 1;
    ShowField();
}

// ---- Drawing by dragging ----------------------------------------------------

void TfrmMain::ConnectStroke() {
    using errorreport::RunGuarded;
    // After imgMouseDown, which is connected first: the stroke takes the
    // state the press has just given its cell.
    connect(ui->img, &FieldImage::mouseDown, this, [this](Qt::MouseButton button, int x, int y) {
        RunGuarded(this, [&] { imgStrokeBegin(button, x, y); });
    });
    connect(ui->img, &FieldImage::mouseMove, this, [this](Qt::MouseButtons buttons, int x, int y) {
        RunGuarded(this, [&] { imgMouseMove(buttons, x, y); });
    });
    connect(ui->img, &FieldImage::mouseUp, this, [this](Qt::MouseButton button, int x, int y) {
        RunGuarded(this, [&] { imgMouseUp(button, x, y); });
    });
    connect(ui->img, &FieldImage::mouseGrabLost, this,
            [this] { RunGuarded(this, [this] { EndStroke(); }); });
    // Nothing is painted while running, not even once the run stops again.
    connect(ui->actStart, &QAction::triggered, this,
            [this] { RunGuarded(this, [this] { EndStroke(); }); });
}

void TfrmMain::imgStrokeBegin(Qt::MouseButton button, int x, int y) {
    if (button != Qt::LeftButton) return;  // another button leaves a stroke going
    EndStroke();
    if (Timer->isActive()) return;
    const hexgeom::CellRef cell = hexgeom::PickCell(Centers, x, y);
    if (cell.c > 0 && cell.r > 0)
        Stroke.Begin({x, y}, Field(cell.c, cell.r) != 0, ui->img->dragDistance());
}

void TfrmMain::imgMouseMove(Qt::MouseButtons buttons, int x, int y) {
    if (!Stroke.Active()) return;
    if (!(buttons & Qt::LeftButton) || Timer->isActive()) {  // the release went elsewhere
        EndStroke();
        return;
    }
    if (Stroke.MoveTo(Field, {x, y}, ShownPicture()) > 0) PostStrokeRedraw();
}

void TfrmMain::imgMouseUp(Qt::MouseButton button, int x, int y) {
    if (button != Qt::LeftButton || !Stroke.Active()) return;
    if (!Timer->isActive() && Stroke.MoveTo(Field, {x, y}, ShownPicture()) > 0)
        StrokePainted = true;
    EndStroke();
}

void TfrmMain::EndStroke() {
    Stroke.End();
    ShowStroke();  // the last position is drawn now rather than later
}

// However many moves arrive in one pass of the event loop, they make one picture.
void TfrmMain::PostStrokeRedraw() {
    StrokePainted = true;
    if (StrokeRedrawPosted) return;
    StrokeRedrawPosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            StrokeRedrawPosted = false;
            errorreport::RunGuarded(this, [this] { ShowStroke(); });
        },
        Qt::QueuedConnection);
}

void TfrmMain::ShowStroke() {
    if (!StrokePainted) return;
    StrokePainted = false;
    ShowField();
}

stroke::PixelRect TfrmMain::ShownPicture() const {
    const QRect shown = ui->img->shownPart();
    return {shown.left(), shown.top(), shown.left() + shown.width(), shown.top() + shown.height()};
}

// ---- Accessibility ----------------------------------------------------------

void TfrmMain::NameForAccessibility() {
    ui->img->setAccessibleName(QStringLiteral("Поле"));
    ui->ToolBar1->setAccessibleName(QStringLiteral("Панель инструментов"));
    ui->StatusBar->setAccessibleName(QStringLiteral("Строка состояния"));
    accessibility::HideFromTree(findChild<QWidget*>(QStringLiteral("Splitter2")));
}

void TfrmMain::DescribeField() {
    const bool running = Timer->isActive();
    // While it runs, a screen reader hears of the field at most once a
    // second, and the description is not even made more often.
    if (running && DescribedRunning && SinceDescribed.isValid() && SinceDescribed.elapsed() < 1000)
        return;
    DescribedRunning = running;
    SinceDescribed.start();
    const QString description =
        QStringLiteral("Живых клеток: %1, %2")
            .arg(life::LiveCellCount(Field))
            .arg(running ? QStringLiteral("запущено") : QStringLiteral("остановлено"));
    if (description != ui->img->accessibleDescription())
        ui->img->setAccessibleDescription(description);  // which tells assistive technology
}
