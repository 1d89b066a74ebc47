/*
 * Holds one shared sign-off log and resets it to empty.
 */
#include "marks/sign_off_log.h"

SignOffLog signOffLog{};

void ClearSignOffLog() { signOffLog = SignOffLog{}; }
