// The exported instantiation of the text builder.
#include "util/string_builder.h"

template class vKStringBuilder<char>;
