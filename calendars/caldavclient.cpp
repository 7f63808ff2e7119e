// SPDX-License-Identifier: MIT
#include "calendars/caldavclient.h"

#include <algorithm>

#include <QXmlStreamReader>

namespace ondrel::calendars {

namespace {

// Elements are matched by namespace and local name, since each server picks its own prefixes:
// d:href, D:href and a plain href under a default namespace are all the same element.
const QString kDav = QStringLiteral("DAV:");
const QString kCalDav = QStringLiteral("urn:ietf:params:xml:ns:caldav");

// One property of a response, flattened. Text, hrefs and comps are gathered from every depth,
// children only from the first. The text of DAV:href elements goes to hrefs and not to text.
struct Prop {
    QString ns, name;
    QString text;          // the text inside, nested elements' text included
    QStringList hrefs;     // DAV:href elements inside
    QStringList children;  // local names of the elements directly inside
    QStringList comps;     // name attributes of caldav:comp elements inside
};

struct Response {
    QString href;
    int status = 200;      // of the response itself (sync-collection's removals: 404)
    QList<Prop> props;     // those of a 2xx propstat

    // Gives the first match, or null when the server didn't send the property or sent it in a
    // propstat that failed. The pointer leads into props and lasts only as long as that list is
    // unchanged.
    const Prop *prop(const QString &ns, const QString &name) const
    {
        for (const Prop &p : props)
            if (p.name == name && p.ns == ns)
                return &p;
        return nullptr;
    }
};

// "HTTP/1.1 404 Not Found" gives 404. A line with fewer than two words, or a second word that
// isn't a number, gives 0, which counts as no success for a propstat.
int statusOf(const QString &line)
{
    const QStringList parts = line.simplified().split(QLatin1Char(' '));
    return parts.size() >= 2 ? parts[1].toInt() : 0;
}

// Expects the reader on the start tag of p's element and returns once it has read the matching end
// tag. Nested elements are consumed whole by the recursion, so the first end tag seen in this loop
// is p's own. For a resourcetype holding collection and calendar, children becomes those two
// names. On broken XML atEnd turns true and the loop stops; parseMultistatus reports the error.
void readProp(QXmlStreamReader &x, Prop &p, int depth)
{
    while (!x.atEnd()) {
        const auto t = x.readNext();
        if (t == QXmlStreamReader::EndElement)
            return;
        if (t == QXmlStreamReader::Characters)
            p.text += x.text();
        else if (t == QXmlStreamReader::StartElement) {
            if (depth == 0)
                p.children << x.name().toString();
            // Upper case here lets calendarFrom look for VEVENT however the server wrote it.
            if (x.name() == QLatin1String("comp") && x.namespaceUri() == kCalDav)
                p.comps << x.attributes().value(QLatin1String("name")).toString().toUpper();
            if (x.name() == QLatin1String("href") && x.namespaceUri() == kDav) {
                // readElementText reads past the href's end tag, so there is nothing left to
                // recurse into. IncludeChildElements keeps an unexpected element inside from being
                // raised as an error.
                const QString h = x.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
                p.hrefs << h;
                continue;
            }
            Prop inner;
            // The inner children list is left out on purpose of the merge below: children names
            // direct children only.
            readProp(x, inner, depth + 1);
            p.text += inner.text;
            p.hrefs += inner.hrefs;
            p.comps += inner.comps;
        }
    }
}

// The responses of a 207 Multi-Status body; false when it is not one.
bool parseMultistatus(const QByteArray &body, QList<Response> *out, QByteArray *syncToken = nullptr)
{
    QXmlStreamReader x(body);
    bool seen = false;
    // Points at the last element of responses, and null outside a response. Appending may move the
    // list's elements, which is why it is set again right after each append.
    Response *current = nullptr;
    // The properties wait here until their propstat ends, because the status that decides about
    // them usually comes after them.
    QList<Prop> pending;
    int pendingStatus = 0;
    bool inPropstat = false;
    QList<Response> responses;
    while (!x.atEnd()) {
        const auto t = x.readNext();
        if (t == QXmlStreamReader::StartElement) {
            const auto name = x.name();
            const bool dav = x.namespaceUri() == kDav;
            if (dav && name == QLatin1String("multistatus")) {
                seen = true;
            } else if (dav && name == QLatin1String("response")) {
                responses.append(Response());
                current = &responses.last();
            } else if (dav && name == QLatin1String("sync-token") && !current) {
                // Only a token outside the responses counts, the one for the whole collection; a
                // sync-token asked for as a property is read as a Prop. It is stored before the
                // rest of the body has been checked, so callers may use it only when the result is
                // true.
                if (syncToken)
                    *syncToken = x.readElementText().trimmed().toUtf8();
            } else if (current && dav && name == QLatin1String("href") && !inPropstat) {
                current->href = x.readElementText().trimmed();
            } else if (current && dav && name == QLatin1String("propstat")) {
                inPropstat = true;
                pending.clear();
                // A propstat without a status line counts as successful.
                pendingStatus = 200;
            } else if (current && dav && name == QLatin1String("status")) {
                // The same element has two meanings: inside a propstat it speaks for those
                // properties, outside for the response, as with a removed object's 404.
                const int s = statusOf(x.readElementText());
                if (inPropstat)
                    pendingStatus = s;
                else
                    current->status = s;
            } else if (current && inPropstat && dav && name == QLatin1String("prop")) {
                // Reads up to the end of the prop element. readProp consumes each property with
                // its end tag, so the first end tag met here closes prop itself.
                while (!x.atEnd()) {
                    const auto u = x.readNext();
                    if (u == QXmlStreamReader::EndElement)
                        break;
                    if (u == QXmlStreamReader::StartElement) {
                        Prop p;
                        p.ns = x.namespaceUri().toString();
                        p.name = x.name().toString();
                        readProp(x, p, 0);
                        pending << p;
                    }
                }
            }
        } else if (t == QXmlStreamReader::EndElement) {
            const bool dav = x.namespaceUri() == kDav;
            if (dav && x.name() == QLatin1String("propstat") && current) {
                // A server answers properties it doesn't have in a propstat of their own with 404.
                // Dropping those makes prop() return null for them, instead of an empty value that
                // looks real.
                if (pendingStatus >= 200 && pendingStatus < 300)
                    current->props += pending;
                inPropstat = false;
            } else if (dav && x.name() == QLatin1String("response")) {
                current = nullptr;
            }
        }
    }
    // A body cut off halfway is an XML error, so out is left untouched rather than filled with
    // part of the responses.
    if (x.hasError() || !seen)
        return false;
    *out = responses;
    return true;
}

DavResult davResult(const HttpResult &r)
{
    DavResult d;
    d.status = r.status;
    d.etag = r.etag;
    d.body = r.body;
    d.url = r.url;
    d.error = r.error;
    return d;
}

const QString kNotDav = QStringLiteral("CalDAV のカレンダーが見つかりません");
const QString kNotCalendar = QStringLiteral("カレンダーではありません");

// The responses of a multistatus answer. A request that failed keeps its own
// error; one answered with anything but a readable 207 gets notWhat.
bool ReadMultistatus(const HttpResult &r, DavResult &d, const QString &notWhat, QList<Response> *out,
                     QByteArray *syncToken = nullptr)
{
    if (!d.ok())
        return false;
    // Several callers ignore the return value and go on from d, so a body that can't be read must
    // leave its error there.
    if (r.status == 207 && parseMultistatus(r.body, out, syncToken))
        return true;
    d.error = notWhat;
    return false;
}

DavCalendar calendarFrom(const Response &resp, const QUrl &base)
{
    DavCalendar c;
    c.url = base.resolved(QUrl(resp.href));
    if (const Prop *p = resp.prop(kDav, QStringLiteral("displayname")))
        c.name = p->text.trimmed();
    // A missing or blank display name is replaced by the last part of the path: "/cal/work/" loses
    // its slash and gives "work". For the path "/" the name stays empty.
    if (c.name.isEmpty()) {
        QString path = c.url.path();
        while (path.endsWith(QLatin1Char('/')))
            path.chop(1);
        c.name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    }
    // Matched by local name alone, so the colour is found whatever namespace the server puts it
    // in. If several are sent, the last one that parses wins.
    for (const Prop &p : resp.props)
        if (p.name == QLatin1String("calendar-color")) {
            // Apple's form is #RRGGBBAA; the alpha is of no use on the face.
            QString text = p.text.trimmed();
            // Qt reads nine characters as #AARRGGBB, so "#FF8800CC" would come out with its
            // channels shifted; cutting two leaves "#FF8800".
            if (text.size() == 9 && text.startsWith(QLatin1Char('#')))
                text.chop(2);
            const QColor color = QColor::fromString(text);
            if (color.isValid())
                c.color = color;
        }
    for (const Prop &p : resp.props)
        if (p.name == QLatin1String("getctag"))
            c.ctag = p.text.trimmed().toUtf8();
    if (const Prop *p = resp.prop(kDav, QStringLiteral("sync-token")))
        c.syncToken = p->text.trimmed().toUtf8();
    // A set that names no component is taken to allow events; one naming only VTODO sets events to
    // false. Without the property the default of DavCalendar stands.
    if (const Prop *p = resp.prop(kCalDav, QStringLiteral("supported-calendar-component-set")))
        c.events = p->comps.isEmpty() || p->comps.contains(QStringLiteral("VEVENT"));
    return c;
}

// Only names directly inside resourcetype count, where a plain folder has just "collection".
bool isCalendar(const Response &resp)
{
    const Prop *type = resp.prop(kDav, QStringLiteral("resourcetype"));
    return type && type->children.contains(QStringLiteral("calendar"));
}

QList<DavObject> objectsFrom(const QList<Response> &responses, const QUrl &base)
{
    QList<DavObject> out;
    for (const Response &r : responses) {
        // Responses with an error of their own are skipped, and so are those without calendar-data
        // below. The result can therefore be shorter than the list asked for.
        if (r.status >= 300)
            continue;
        DavObject o;
        o.url = base.resolved(QUrl(r.href));
        if (const Prop *p = r.prop(kDav, QStringLiteral("getetag")))
            o.etag = p->text.trimmed().toUtf8();
        // The text is kept untrimmed, unlike the etag, so the object's line ends stay as the
        // server sent them.
        if (const Prop *p = r.prop(kCalDav, QStringLiteral("calendar-data")))
            o.data = p->text.toUtf8();
        else
            continue;
        out << o;
    }
    return out;
}

QByteArray xmlEscape(const QString &s)
{
    // HTML escaping turns &, <, > and the double quote into entities that XML knows too. The
    // apostrophe stays as it is, so the result belongs in element text or between double quotes.
    return s.toHtmlEscaped().toUtf8();
}

} // namespace

CalDavClient::CalDavClient(QObject *parent) : QObject(parent), m_http(this) {}

// The values are copied into each request as it is made, so a change affects later requests,
// including the second step of a discovery already under way.
void CalDavClient::setCredentials(const QString &user, const QString &password)
{
    m_user = user;
    m_password = password;
}

// The way out for all the client's calls. A negative depth sends no Depth header, and an empty
// body no Content-Type. The caller's own headers, such as If-Match, stay in front of those added
// here.
void CalDavClient::request(const QByteArray &method, const QUrl &url, const QByteArray &body, int depth,
                           QList<QPair<QByteArray, QByteArray>> headers,
                           std::function<void(const HttpResult &)> done)
{
    HttpRequest rq;
    rq.method = method;
    rq.url = url;
    rq.body = body;
    rq.user = m_user;
    rq.password = m_password;
    rq.timeoutMs = m_timeoutMs;
    if (!body.isEmpty())
        headers << qMakePair(QByteArrayLiteral("Content-Type"),
                             method == "PUT" ? QByteArrayLiteral("text/calendar; charset=utf-8")
                                             : QByteArrayLiteral("application/xml; charset=utf-8"));
    if (depth >= 0)
        headers << qMakePair(QByteArrayLiteral("Depth"), QByteArray::number(depth));
    rq.headers = headers;
    m_http.send(rq, std::move(done));
}

// Looks for the calendar home in up to two requests. The first asks url for both the home and the
// principal; a home in the answer ends the search, and a url that is itself a calendar serves as
// its own home. Otherwise the principal is asked for its home. Each path ends in either done with
// the home's address or fallback with an error in the result.
void CalDavClient::principalOf(const QUrl &url, std::function<void(const DavResult &, const QUrl &)> done,
                               std::function<void(const DavResult &)> fallback)
{
    static const QByteArray body =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
        "<d:propfind xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\"><d:prop>"
        "<d:current-user-principal/><c:calendar-home-set/><d:resourcetype/>"
        "</d:prop></d:propfind>";
    request("PROPFIND", url, body, 0, {}, [this, done, fallback](const HttpResult &r) {
        DavResult d = davResult(r);
        QList<Response> responses;
        if (!ReadMultistatus(r, d, kNotDav, &responses) || responses.isEmpty()) {
            // A valid multistatus without responses has no error yet and gets one here; a failed
            // request keeps its own.
            if (d.ok())
                d.error = kNotDav;
            fallback(d);
            return;
        }
        // With depth 0 the answer is about url alone, so the first response is the one wanted.
        const Response &resp = responses.first();
        if (const Prop *home = resp.prop(kCalDav, QStringLiteral("calendar-home-set")); home && !home->hrefs.isEmpty()) {
            done(d, r.url.resolved(QUrl(home->hrefs.first())));
            return;
        }
        if (isCalendar(resp)) {
            done(d, r.url);
            return;
        }
        const Prop *principal = resp.prop(kDav, QStringLiteral("current-user-principal"));
        if (!principal || principal->hrefs.isEmpty()) {
            d.error = kNotDav;
            fallback(d);
            return;
        }
        const QUrl p = r.url.resolved(QUrl(principal->hrefs.first()));
        static const QByteArray homeBody =
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
            "<d:propfind xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\"><d:prop>"
            "<c:calendar-home-set/></d:prop></d:propfind>";
        request("PROPFIND", p, homeBody, 0, {}, [done, fallback](const HttpResult &h) {
            DavResult hd = davResult(h);
            QList<Response> hr;
            if (!ReadMultistatus(h, hd, kNotDav, &hr) || hr.isEmpty()) {
                if (hd.ok())
                    hd.error = kNotDav;
                fallback(hd);
                return;
            }
            const Prop *home = hr.first().prop(kCalDav, QStringLiteral("calendar-home-set"));
            if (!home || home->hrefs.isEmpty()) {
                hd.error = kNotDav;
                fallback(hd);
                return;
            }
            // Resolved against the address of this second answer, not the first: the principal's
            // href may have led to another host.
            done(hd, h.url.resolved(QUrl(home->hrefs.first())));
        });
    });
}

void CalDavClient::discover(const QUrl &server, std::function<void(const DavResult &, const QUrl &)> done)
{
    QUrl wellKnown = server;
    wellKnown.setPath(QStringLiteral("/.well-known/caldav"));
    // A query typed with the server address doesn't belong to the well-known one.
    wellKnown.setQuery(QString());
    const bool bare = server.path().isEmpty() || server.path() == QLatin1String("/");
    // Failure reaches the caller as an empty URL, with the reason in the result.
    auto fail = [done](const DavResult &d) { done(d, QUrl()); };
    if (bare) {
        principalOf(wellKnown, done, [this, server, done, fail](const DavResult &d) {
            // A refused sign-in is the answer; anything else may be a server without the well-known address.
            if (d.status == 401 || d.status == 403 || d.status == 0) {
                fail(d);
                return;
            }
            principalOf(server, done, fail);
        });
    } else {
        principalOf(server, done, [this, wellKnown, done, fail](const DavResult &d) {
            // Here too a refused sign-in, or a status of 0, ends the search: the second address
            // would only hide the real reason.
            if (d.status == 401 || d.status == 403 || d.status == 0) {
                fail(d);
                return;
            }
            // If the second try fails as well, the first error is reported, as it concerns the
            // address that was given.
            principalOf(wellKnown, done, [fail, d](const DavResult &) { fail(d); });
        });
    }
}

// Shared by listCalendars and calendarInfo, and paired with calendarFrom and isCalendar, which
// read these properties: one added here has no effect until it is read there.
static const QByteArray kCalendarProps =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<d:propfind xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\" "
    "xmlns:cs=\"http://calendarserver.org/ns/\" xmlns:ic=\"http://apple.com/ns/ical/\"><d:prop>"
    "<d:resourcetype/><d:displayname/><ic:calendar-color/><cs:getctag/><d:sync-token/>"
    "<c:supported-calendar-component-set/></d:prop></d:propfind>";

void CalDavClient::listCalendars(const QUrl &home,
                                 std::function<void(const DavResult &, const QList<DavCalendar> &)> done)
{
    // Depth 1 covers home itself and what lies directly in it. So a calendar that principalOf
    // passed on as its own home is still found, while isCalendar filters out plain folders.
    request("PROPFIND", home, kCalendarProps, 1, {}, [done](const HttpResult &r) {
        DavResult d = davResult(r);
        QList<Response> responses;
        QList<DavCalendar> out;
        // On failure responses stays empty, so done gets an empty list with the error in d.
        ReadMultistatus(r, d, kNotDav, &responses);
        for (const Response &resp : responses)
            if (isCalendar(resp)) {
                // A server may list a calendar twice (by two hrefs of one URL).
                DavCalendar c = calendarFrom(resp, r.url);
                const bool dup = std::any_of(out.cbegin(), out.cend(), [&](const DavCalendar &o) { return o.url == c.url; });
                if (!dup)
                    out << c;
            }
        done(d, out);
    });
}

void CalDavClient::calendarInfo(const QUrl &calendar,
                                std::function<void(const DavResult &, const DavCalendar &)> done)
{
    request("PROPFIND", calendar, kCalendarProps, 0, {}, [done](const HttpResult &r) {
        DavResult d = davResult(r);
        QList<Response> responses;
        DavCalendar c;
        // The second branch takes the first response without checking that there is one. That
        // holds because a failed ReadMultistatus leaves an error in d, and an empty list is caught
        // by the first branch.
        if (ReadMultistatus(r, d, kNotCalendar, &responses) && (responses.isEmpty() || !isCalendar(responses.first())))
            d.error = kNotCalendar;
        else if (d.ok())
            c = calendarFrom(responses.first(), r.url);
        done(d, c);
    });
}

void CalDavClient::calendarQuery(const QUrl &calendar, const QByteArray &from, const QByteArray &to,
                                 std::function<void(const DavResult &, const QList<DavObject> &)> done)
{
    // Without from and to the filter asks for all events. With one of them the range is open on
    // the other side. Both go into the XML as they are, in CalDAV's UTC form, such as
    // 20240501T000000Z.
    QByteArray range;
    if (!from.isEmpty() || !to.isEmpty()) {
        range = "<c:time-range";
        if (!from.isEmpty())
            range += " start=\"" + from + "\"";
        if (!to.isEmpty())
            range += " end=\"" + to + "\"";
        range += "/>";
    }
    const QByteArray body =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
        "<c:calendar-query xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\">"
        "<d:prop><d:getetag/><c:calendar-data/></d:prop>"
        "<c:filter><c:comp-filter name=\"VCALENDAR\"><c:comp-filter name=\"VEVENT\">"
        + range + "</c:comp-filter></c:comp-filter></c:filter></c:calendar-query>";
    // The objects are members of the collection, so the report needs depth 1 to reach them.
    request("REPORT", calendar, body, 1, {}, [done](const HttpResult &r) {
        DavResult d = davResult(r);
        QList<Response> responses;
        ReadMultistatus(r, d, kNotCalendar, &responses);
        done(d, d.ok() ? objectsFrom(responses, r.url) : QList<DavObject>());
    });
}

void CalDavClient::multiget(const QUrl &calendar, const QList<QUrl> &objects,
                            std::function<void(const DavResult &, const QList<DavObject> &)> done)
{
    QByteArray hrefs;
    for (const QUrl &u : objects)
        hrefs += "<d:href>" + xmlEscape(QString::fromUtf8(u.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority)))
                 + "</d:href>";
    const QByteArray body =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
        "<c:calendar-multiget xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\">"
        "<d:prop><d:getetag/><c:calendar-data/></d:prop>" + hrefs + "</c:calendar-multiget>";
    request("REPORT", calendar, body, 1, {}, [done](const HttpResult &r) {
        DavResult d = davResult(r);
        QList<Response> responses;
        ReadMultistatus(r, d, kNotCalendar, &responses);
        done(d, d.ok() ? objectsFrom(responses, r.url) : QList<DavObject>());
    });
}

// Asks what changed since token; an empty token asks for everything, as RFC 6578 has it. Changed
// objects come back with url and etag but no data, which has to be fetched separately, for
// instance with multiget. The sync-level element sets the scope, so no Depth header is sent.
void CalDavClient::syncCollection(const QUrl &calendar, const QByteArray &token,
                                  std::function<void(const DavSync &)> done)
{
    const QByteArray body =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
        "<d:sync-collection xmlns:d=\"DAV:\"><d:sync-token>" + xmlEscape(QString::fromUtf8(token))
        + "</d:sync-token><d:sync-level>1</d:sync-level><d:prop><d:getetag/></d:prop></d:sync-collection>";
    request("REPORT", calendar, body, -1, {}, [done](const HttpResult &r) {
        DavSync s;
        s.result = davResult(r);
        // RFC 6578: an old token is refused with 403 (valid-sync-token) or, by some servers, 409 / 410.
        if ((r.status == 403 || r.status == 409 || r.status == 410) && r.body.contains("valid-sync-token")) {
            // Told apart from other refusals by the error name in the body, since a plain 403 can
            // also mean missing rights. The caller can then start again with an empty token.
            s.tokenInvalid = true;
            done(s);
            return;
        }
        QList<Response> responses;
        // The new token is the one to pass next time; use it only when the result is ok.
        ReadMultistatus(r, s.result, kNotCalendar, &responses, &s.syncToken);
        if (s.result.ok())
            for (const Response &resp : responses) {
                const QUrl u = r.url.resolved(QUrl(resp.href));
                // A 404 on the response itself means the object is gone. One inside a propstat
                // only means that its etag is missing, and the object still counts as changed.
                if (resp.status == 404) {
                    s.removed << u;
                    continue;
                }
                // The collection may be listed with or without its final slash. Left in, it would
                // pass for a changed object.
                if (u.path() == r.url.path() || u.path() + QLatin1Char('/') == r.url.path())
                    continue; // the collection itself
                DavObject o;
                o.url = u;
                if (const Prop *p = resp.prop(kDav, QStringLiteral("getetag")))
                    o.etag = p->text.trimmed().toUtf8();
                s.changed << o;
            }
        done(s);
    });
}

void CalDavClient::get(const QUrl &object, std::function<void(const DavResult &)> done)
{
    request("GET", object, {}, -1, {}, [done](const HttpResult &r) { done(davResult(r)); });
}

void CalDavClient::put(const QUrl &object, const QByteArray &ics, const QByteArray &ifMatch,
                       std::function<void(const DavResult &)> done)
{
    QList<QPair<QByteArray, QByteArray>> h;
    // An empty ifMatch means a new object: the server refuses if something already exists at that
    // address. Otherwise it overwrites only the version with that etag, so a change made elsewhere
    // in the meantime isn't lost; both refusals come as status 412.
    if (ifMatch.isEmpty())
        h << qMakePair(QByteArrayLiteral("If-None-Match"), QByteArrayLiteral("*"));
    else
        h << qMakePair(QByteArrayLiteral("If-Match"), ifMatch);
    request("PUT", object, ics, -1, h, [done](const HttpResult &r) { done(davResult(r)); });
}

void CalDavClient::remove(const QUrl &object, const QByteArray &ifMatch, std::function<void(const DavResult &)> done)
{
    QList<QPair<QByteArray, QByteArray>> h;
    // Unlike in put, an empty ifMatch sets no condition here: the object is deleted whatever its
    // version.
    if (!ifMatch.isEmpty())
        h << qMakePair(QByteArrayLiteral("If-Match"), ifMatch);
    request("DELETE", object, {}, -1, h, [done](const HttpResult &r) { done(davResult(r)); });
}

} // namespace ondrel::calendars
