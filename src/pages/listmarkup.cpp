/*
 * Builds HTML list markup: MakeList trims the body and wraps its tagged items between the open and
 * close tags, and AppendListItemTags does the tagging for every list builder.
 */
#include "pages/listmarkup.h"

namespace {

const QChar Lf = QLatin1Char('\n');
constexpr QStringView ItemTag = u"<LI>";

QString MakeList(QStringView body, QStringView open, QStringView close)
{
    QString list = open.toString();
    AppendListItemTags(list, TrimBlanks(body));
    list.append(close);
    return list;
}

} // namespace

void AppendListItemTags(QString &out, QStringView text)
{
    out.append(ItemTag);
    // An LF as the very last character starts no item; every other one does.
    for (qsizetype lf; (lf = text.indexOf(Lf)) >= 0 && lf + 1 < text.size();) {
        // For "a\nb\n" the loop writes "<LI>a\n<LI>" and leaves "b\n", whose LF is last, to be
        // appended whole, so no empty item follows it.
        out.append(text.first(lf + 1)).append(ItemTag);
        text = text.sliced(lf + 1);
    }
    out.append(text);
    if (!out.endsWith(Lf))
        out.append(u"\r\n");
}

QString AddListItemTags(QStringView text)
{
    QString tagged;
    AppendListItemTags(tagged, text);
    return tagged;
}

QString NumberedList(QStringView body)
{
    return MakeList(body, u"<OL>\r\n", u"</OL>\r\n");
}

QString UnnumberedList(QStringView body)
{
    return MakeList(body, u"<UL>\r\n", u"</UL>\r\n");
}
