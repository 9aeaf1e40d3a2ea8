#include "html/layout/cell.h"
