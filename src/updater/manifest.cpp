/*
 * Turns the bytes of an update manifest into an offer for one platform, and supplies the two
 * strings that tie an offer to a machine and a release. Parsing goes from the outside in (size,
 * JSON, top-level fields, then the entry whose name equals the target) and stops at the first
 * problem. The default target is used when the page names none, and the release comment is the
 * text the signature must carry for that version and target.
 */
#include "updater/manifest.h"

#include <sys/utsname.h>

#include "framework/json_reader.h"
#include "image/base64.h"
#include "updater/limits.h"

namespace tavimore::updater {
namespace {

// An empty string passes; a missing key or another JSON type fails. The where part only completes
// the message, such as " for linux-x86_64".
Result<std::string> text_field(const Json& object, std::string_view key, std::string_view where) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return fail("the update manifest has no text `" + std::string(key) + "`" + std::string(where));
    return it->get<std::string>();
}

}  // namespace

Result<UpdateOffer> parse_manifest(std::string_view body, std::string_view target) {
    if (body.size() > kMaxManifestBytes) return fail("the update manifest is too large");
    // Syntax errors fall through to the "not a JSON object" message, while other refusals keep the
    // reader's own words.
    auto read = read_json(body);
    if (!read && read.error().kind != JsonReadError::Kind::Syntax)
        return fail("the update manifest is refused: " + read.error().message);
    if (!read || !read->is_object()) return fail("the update manifest is not a JSON object");
    Json doc = std::move(*read);
    UpdateOffer offer;
    auto version = text_field(doc, "version", "");
    if (!version) return fail(version.error());
    offer.version = *version;
    offer.target = std::string(target);
    if (auto notes = doc.find("notes"); notes != doc.end() && !notes->is_null()) {
        if (!notes->is_string()) return fail("the update manifest's `notes` is not text");
        offer.notes = notes->get<std::string>();
    }
    // A date of another type is dropped, whereas notes of another type refuse the manifest.
    if (auto date = doc.find("pub_date"); date != doc.end() && date->is_string()) offer.date = date->get<std::string>();
    auto platforms = doc.find("platforms");
    if (platforms == doc.end() || !platforms->is_object()) return fail("the update manifest has no `platforms`");
    auto platform = platforms->find(target);
    if (platform == platforms->end() || !platform->is_object())
        return fail("the update manifest offers nothing for " + std::string(target));
    const std::string where = " for " + std::string(target);
    auto url = text_field(*platform, "url", where);
    if (!url) return fail(url.error());
    auto signature = text_field(*platform, "signature", where);
    if (!signature) return fail(signature.error());
    auto signature_text = image::decode_base64(*signature);
    if (!signature_text) return fail("the update's signature is not base64: " + signature_text.error());
    offer.url = *url;
    offer.signature.assign(signature_text->begin(), signature_text->end());
    // Moved last, because the iterators used above point into doc.
    offer.raw = std::move(doc);
    return offer;
}

std::string release_comment(std::string_view version, std::string_view target) {
    return "tavimore " + std::string(version) + " " + std::string(target);
}

std::string default_target() {
    struct utsname name {};
    if (::uname(&name) != 0) return "linux-unknown";
    return "linux-" + std::string(name.machine);
}

}  // namespace tavimore::updater
