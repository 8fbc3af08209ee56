// The Life engine: the hexagonal cell field, its rule values, clearing,
// random filling, the generation step and pattern files. Standard C++ only;
// the engine keeps nothing, every operation takes the caller's field.
#pragma once

#include "Analysis.h"
#include "Census.h"
#include "CellField.h"
#include "FileIo.h"
#include "Generation.h"
#include "GollyRule.h"
#include "HexSkew.h"
#include "PatternFile.h"
#include "RandomFill.h"
#include "RleFile.h"
#include "Rules.h"
