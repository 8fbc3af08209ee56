// The sample patterns shipped with the program, and their place in the open
// dialog's side bar. A build finds them in "patterns" beside the program
// (the build links that to the sources' folder), an installed program in
// its data folder, found from the program's own folder wherever the prefix
// (e.g. /usr/games/tambris finds /usr/share/games/tambris/patterns).
#pragma once

#include <QString>

class QFileDialog;

namespace samplepatterns {

// The name of the side bar's place.
inline constexpr const char* PlaceName = "Образцы";

// The folder of the sample patterns, or an empty string when there is none.
QString Folder();

// Adds `folder` to the dialog's side bar, after its own places, named
// PlaceName. Does nothing for an empty `folder`.
void AddToSideBar(QFileDialog& dialog, const QString& folder);

}  // namespace samplepatterns
