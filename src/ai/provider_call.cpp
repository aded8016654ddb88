/*
 * Takes a provider request from sending to a checked body and words each failure with the
 * provider's name. exchange sends, sorts the outcome and returns repaired UTF-8, the form of text
 * parse_reply then takes. find_member and token_count read the parsed JSON and treat a missing
 * member as an ordinary answer. http_error_text words a non-2xx reply, the job exchange leaves to
 * the http_error callback. Nothing here keeps state between calls.
 */
#include "ai/provider_call.h"

#include "framework/json_reader.h"
#include "net/reply_text.h"
#include "text/text.h"

namespace tavimore::ai {

std::string could_not_reach(std::string_view name, const net::Error& error) {
    return "Could not reach " + std::string(name) + ": " + error.message;
}

std::string did_not_answer(std::string_view name, std::chrono::milliseconds timeout) {
    // Rounds up, so 1500 ms reads as 2 seconds and no positive time-out is reported as 0.
    const auto seconds = std::chrono::ceil<std::chrono::seconds>(timeout).count();
    return std::string(name) + " did not answer within " + std::to_string(seconds) + " seconds.";
}

Result<std::string> exchange(const AiContext& app, net::Request request, const ProviderErrors& errors) {
    request.cancel = app.cancel;
    const auto reply = net::send(request);
    if (!reply) {
        // Tested before timed_out, so a cancelled request that also carries that flag still gets
        // the cancel text.
        if (reply.error().kind == net::ErrorKind::Cancelled) return fail(kRequestCancelled);
        // Tested before the switch, so a time-out gets one text whichever kind it carries, Connect
        // and Body included.
        if (reply.error().timed_out) return fail(did_not_answer(errors.name, request.timeout));
        switch (reply.error().kind) {
        case net::ErrorKind::Cancelled:
            return fail(kRequestCancelled);
        case net::ErrorKind::Setup:
            return fail("Could not create " + std::string(errors.name) + " client: " + reply.error().message);
        case net::ErrorKind::Body:
            return fail("Could not read " + std::string(errors.name) + " response: " + reply.error().message);
        case net::ErrorKind::Refused:
        case net::ErrorKind::Connect:
        case net::ErrorKind::NoReply:
            return fail(errors.unreachable(reply.error()));
        }
    }
    // Repaired before the status check because both the http_error callback and the caller of a
    // successful exchange receive this text.
    std::string body = net::valid_utf8(reply->body);
    if (reply->status < 200 || reply->status > 299) return fail(errors.http_error(reply->status, body));
    return body;
}

Result<Json> parse_reply(std::string_view name, std::string_view body) {
    auto parsed = read_json(body);
    if (!parsed) return fail(std::string(name) + " returned invalid JSON: " + net::text_prefix(parsed.error().message, net::kMaxQuotedBodyBytes));
    return std::move(*parsed);
}

const Json* find_member(const Json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    // The pointer refers into object, so it is good only while object lives and the member stays
    // in place.
    return found == object.end() ? nullptr : &*found;
}

std::int64_t token_count(const Json& object, std::string_view key) {
    const Json* found = find_member(object, key);
    if (found == nullptr) return 0;
    // is_number_integer is true for unsigned values as well, hence the second test. The JSON
    // parser stores non-negative integers as unsigned, so parsed text reaches this branch with
    // negatives: -5 returns -5.
    if (found->is_number_integer() && !found->is_number_unsigned()) return found->get<std::int64_t>();
    if (found->is_number_unsigned()) {
        const auto value = found->get<std::uint64_t>();
        // 9223372036854775807 is the largest count returned; one more gives 0 instead of wrapping
        // to a negative number.
        return value <= static_cast<std::uint64_t>(INT64_MAX) ? static_cast<std::int64_t>(value) : 0;
    }
    // Floats and strings end here: 12.0 and "12" both count as 0.
    return 0;
}

std::string http_error_text(std::string_view name, long status, std::string_view body, const Json::json_pointer& message_pointer) {
    const std::string head = std::string(name) + " request failed with HTTP " + std::to_string(status);
    try {
        if (const auto parsed = read_json(body); parsed && parsed->contains(message_pointer) &&
                                                 parsed->at(message_pointer).is_string()) {
            const auto& message = parsed->at(message_pointer).get_ref<const std::string&>();
            // An empty message in a well-formed error body gives the head alone; the raw JSON is
            // not quoted in its place.
            return message.empty() ? head : head + ": " + net::text_prefix(message, net::kMaxQuotedBodyBytes);
        }
    } catch (const Json::exception&) {
        // A pointer into something that is not an object: fall back to the body itself.
    }
    const std::string_view trimmed = text::trim(body);
    return trimmed.empty() ? head : head + ": " + net::text_prefix(trimmed, net::kMaxQuotedBodyBytes);
}

// Compact output (-1 means no indentation) with non-ASCII text left unescaped. The replace handler
// puts U+FFFD where the default one would throw on bad bytes.
std::string dump_body(const Json& body) { return body.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace tavimore::ai
