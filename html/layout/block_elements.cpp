#include "html/layout/block_elements.h"
