#pragma once
/* XKB's detectable auto-repeat for one connection (the XKB extension set up on it already). */
#include <xcb/xcb.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Non-zero when the server now sends held keys as presses without releases. */
int orvessa_enable_detectable_auto_repeat(xcb_connection_t* connection);

#ifdef __cplusplus
}
#endif
