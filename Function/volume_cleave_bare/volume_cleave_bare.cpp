#include "volume_cleave_bare.h"

#include "cleave_cut.h"
#include "pathjoin.h"
#include "textfile.h"

namespace volume_cleave_bare {

namespace {

// A folder and a text file holding the volume's name, both directly in the
// volume's folder.
QString emptyPlaceholders(const QString& target)
{
    const auto [folder, fileName] = cleave_walk::splitPath(target);
    const QString name = fileName.left(fileName.size() - 4);
    QString base = cleave_walk::freeName(name, [&folder = folder](const QString& n) {
        return cleave_walk::isDir(common::joinPath(folder, n));
    });
    cleave_walk::makeDir(common::joinPath(folder, base));
    base = cleave_walk::freeName(base, [&folder = folder](const QString& n) {
        return cleave_walk::exists(common::joinPath(folder, n + QStringLiteral(".txt")));
    });
    const QString text = common::joinPath(folder, base + QStringLiteral(".txt"));
    common::writeText(text, name + QStringLiteral("\n"));
    return text;
}

cleave_walk::CutHooks hooks()
{
    cleave_walk::CutHooks h;
    h.emptyVolume = emptyPlaceholders;
    return h;
}

}  // namespace

QString split_pdf(const QString& old, const QString& new_, int first_A, std::optional<int> first_B,
                  const std::vector<int>& droplist)
{
    return *cleave_walk::cutVolume(old, new_, first_A, first_B, droplist, hooks());
}

}  // namespace volume_cleave_bare
