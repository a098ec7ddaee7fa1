// The program's icon: a grey feather laid diagonally.
#pragma once

#include <QIcon>

namespace linkfeger {

/// The icon in all the sizes the program carries (32 x 32 first).
QIcon Programmsymbol();

}  // namespace linkfeger
