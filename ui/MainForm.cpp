#include "MainForm.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QToolButton>

#include "Accessibility.h"
#include "DesignScale.h"
#include "ErrorReport.h"
#include "OptionsForm.h"
#include "PlatformServices.h"
#include "RussianFileDetails.h"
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
    PatternFileDialog(QWidget* parent, bool save)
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
    ConnectCommands();
    ConnectStroke();
    NameForAccessibility();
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
        {ui->actSave, &TfrmMain::actSaveExecute},   {ui->actOpen, &TfrmMain::actOpenExecute}};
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

void TfrmMain::FormShow() {
    if (Arguments.size() < 2) return;
    const QString path = QFileInfo(Arguments.at(1)).absoluteFilePath();
    if (QFileInfo(path).isFile()) LoadPattern(path);
    ShowField();
    UpdateControls();
}

// ---- Refreshing -------------------------------------------------------------

void TfrmMain::ShowField() {
    ui->img->setPicture(MakeFieldPicture(Field));
    DescribeField();
}

void TfrmMain::UpdateControls() {
    const bool running = Timer->isActive();
    for (QAction* action : {ui->actStart, ui->actClear, ui->actRandom, ui->actOpen, ui->actSave,
                            ui->actOptions, ui->actStep})
        action->setEnabled(!running);
    ui->actStop->setEnabled(running);
    ui->actTime->setEnabled(true);
    StatusText->setText(QStringLiteral("Продолжение жизни от %1 до %2, зарождение при %3 соседей")
                            .arg(life::ContinueLifeMin)
                            .arg(life::ContinueLifeMax)
                            .arg(life::BornCount));
    DescribeField();
}

void TfrmMain::LoadPattern(const QString& path) {
    if (life::LoadField(Field, platform::ToFsPath(path)).droppedCells) {
        QMessageBox box(QMessageBox::Warning, Title(), QString::fromUtf8(life::DroppedCellsWarning),
                        QMessageBox::Ok, this);
        box.exec();
    }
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
    life::ClearField(Field);
    ShowField();
    UpdateControls();
}

void TfrmMain::actRandomExecute() {
    life::RandomField(Field);
    ShowField();
    UpdateControls();
}

void TfrmMain::actStartExecute() {
    Timer->start();
    UpdateControls();
}

void TfrmMain::actStopExecute() {
    Timer->stop();
    UpdateControls();
}

void TfrmMain::actStepExecute() {
    life::NextGeneration(Field);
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
    PatternFileDialog dialog(this, save);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

void TfrmMain::actOpenExecute() {
    const QString path = ChoosePatternFile(false);
    if (path.isEmpty()) return;
    LoadPattern(path);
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
    life::ContinueLifeMin = dialog.continueLifeMin();
    life::ContinueLifeMax = dialog.continueLifeMax();
    life::BornCount = dialog.bornCount();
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
    // While it runs, a screen reader hears of the field at most once a second.
    if (running && DescribedRunning && SinceDescribed.isValid() && SinceDescribed.elapsed() < 1000)
        return;
    const QString description =
        QStringLiteral("Живых клеток: %1, %2")
            .arg(life::LiveCellCount(Field))
            .arg(running ? QStringLiteral("запущено") : QStringLiteral("остановлено"));
    if (description == ui->img->accessibleDescription()) return;
    ui->img->setAccessibleDescription(description);  // which tells assistive technology
    DescribedRunning = running;
    SinceDescribed.start();
}
