/*
 * Sends a request from a coroutine and, once resumed, copies its outcome before releasing it,
 * raising the flag last.
 */
#include "WebTestSupport.h"

namespace engine::testing {

Routine FetchInto(WebRequest request, Outcome& out, bool& finished) {
    co_await request.Send();
    out.kind = request.Result();
    out.status = request.ResponseCode();
    out.errorText = request.ErrorText();
    out.body = request.Text();
    out.resumedOn = std::this_thread::get_id();
    request.Release();
    finished = true;
}

}  // namespace engine::testing
