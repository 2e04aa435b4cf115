/* Placeholder until the client library lands. */
#include <kmimglib.h>
