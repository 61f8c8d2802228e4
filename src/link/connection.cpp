/*
 * Both handlers ignore their arguments and do nothing when called.
 */
#include "link/connection.h"

void on_update(Program&, const Event&) {}
void on_connect(Program&, const Event&) {}
