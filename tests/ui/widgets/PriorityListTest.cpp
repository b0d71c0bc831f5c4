/*
 * Qt Test cases check PriorityList, a list widget whose entries each carry an int32 rule in
 * Qt::UserRole and show that rule's caption. shownRules reads the rules back in row order. If any
 * caption disagrees with ruleCaption it returns {-1} instead, so a single comparison checks both
 * order and captions. Shown puts a named, sized list on screen so the mouse tests can aim at entry
 * centers taken from visualItemRect. init and cleanup set English around every test because one
 * test switches to Japanese.
 */
#include "ui/PriorityList.h"

#include "text/Messages.h"

#include <QSignalSpy>
#include <QtTest>

#include <cstdint>
#include <vector>

namespace vesk {

using Rules = std::vector<int32_t>;

class PriorityListTest : public QObject
{
    Q_OBJECT

private:
    // What the list shows: the rule in Qt::UserRole and the caption of that rule, entry by entry.
    static Rules shownRules(const PriorityList& list)
    {
        Rules rules;
        for (int row = 0; row < list.count(); ++row) {
            const QListWidgetItem* entry = list.item(row);
            const int32_t rule = entry->data(Qt::UserRole).toInt();
            // ruleCaption follows the current language, so after a language switch the expected
            // caption changes along with the list.
            if (entry->text() != QString::fromUtf8(ruleCaption(rule))) {
                // None of the expected orders contains -1, so this single value makes the QCOMPARE
                // fail and marks a caption that does not match its rule.
                return {-1};
            }
            rules.push_back(rule);
        }
        return rules;
    }

    static QPoint entryCenter(const PriorityList& list, int row)
    {
        // visualItemRect is in viewport coordinates, which is where the mouse events below are
        // sent.
        return list.visualItemRect(list.item(row)).center();
    }

    // A list on screen, with room for all its entries.
    struct Shown
    {
        Shown()
        {
            list.setObjectName(QStringLiteral("DelChkList"));
            // The height also leaves empty space under the seventh entry; the double-click-below
            // test aims at that space.
            list.resize(240, 260);
            list.show();
        }
        PriorityList list;
    };

private slots:
    // Sets English before and after each test, because setRulesAndRetranslateKeepOrderAndRules
    // switches to Japanese and the other tests compare English captions.
    void init() { setCurrentLanguage(Language::English); }
    void cleanup() { setCurrentLanguage(Language::English); }

    void startsWithTheDefaultOrderAndNoDragAndDrop()
    {
        PriorityList list;
        // This is the default order. Qt's own drag modes stay off and nothing is selected, so the
        // reordering checked below comes from the list's own mouse handling.
        QCOMPARE(shownRules(list), (Rules{0, 2, 4, 10, 12, 6, 8}));
        QCOMPARE(list.item(0)->text(), QStringLiteral("Newer date"));
        QCOMPARE(list.dragDropMode(), QAbstractItemView::NoDragDrop);
        QVERIFY(!list.dragEnabled());
        QVERIFY(!list.acceptDrops());
        QVERIFY(list.selectedItems().isEmpty());
    }

    void draggingTheBottomEntryToTheTopShiftsTheOthersDown()
    {
        Shown shown;
        PriorityList& list = shown.list;
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        // Counts each emission of rulesChanged so the number of steps a drag takes can be checked.
        QSignalSpy changed(&list, &PriorityList::rulesChanged);
        QWidget* viewport = list.viewport();

        // The press on row 6, which holds rule 8, makes it the current row that the drag carries.
        QTest::mousePress(viewport, Qt::LeftButton, {}, entryCenter(list, 6));
        QCOMPARE(list.currentRow(), 6);
        // Over each entry in turn, as the mouse goes up; the dragged entry follows.
        for (int row = 5; row >= 0; --row) {
            QTest::mouseMove(viewport, entryCenter(list, row));
            // Each move over the next row up swaps the dragged entry into that row, so it stays
            // current and selected as it rises.
            QCOMPARE(list.currentRow(), row);
            QVERIFY(list.item(row)->isSelected());
        }
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, entryCenter(list, 0));
        // Trace: rule 8 goes from row 6 to row 0 and the rest shift down one, so {0,2,4,10,12,6,8}
        // becomes {8,0,2,4,10,12,6}.
        QCOMPARE(shownRules(list), (Rules{8, 0, 2, 4, 10, 12, 6}));
        QCOMPARE(list.rules(), (Rules{8, 0, 2, 4, 10, 12, 6}));
        // One rulesChanged per row crossed, for rows 5 down to 0, gives six emissions.
        QCOMPARE(changed.count(), 6);

        // A jump over several entries moves the entry straight there, the rest closing up.
        QTest::mousePress(viewport, Qt::LeftButton, {}, entryCenter(list, 1));
        // Row 1 holds rule 0. A single move to row 4 puts it there, and 2, 4 and 10 each move up a
        // row.
        QTest::mouseMove(viewport, entryCenter(list, 4));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, entryCenter(list, 4));
        QCOMPARE(list.rules(), (Rules{8, 2, 4, 10, 0, 12, 6}));
    }

    void theRightButtonDoesNothing()
    {
        Shown shown;
        PriorityList& list = shown.list;
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QSignalSpy changed(&list, &PriorityList::rulesChanged);
        QWidget* viewport = list.viewport();

        // A right-button press neither selects an entry nor starts a drag.
        QTest::mousePress(viewport, Qt::RightButton, {}, entryCenter(list, 5));
        QVERIFY(list.selectedItems().isEmpty());
        QTest::mouseMove(viewport, entryCenter(list, 1));
        QTest::mouseRelease(viewport, Qt::RightButton, {}, entryCenter(list, 1));
        // A right-button double click does not invert the entry either, unlike the left-button one
        // tested later.
        QTest::mouseDClick(viewport, Qt::RightButton, {}, entryCenter(list, 2));
        QTest::mouseRelease(viewport, Qt::RightButton, {}, entryCenter(list, 2));
        // Order, captions and the spy all show no change from any of the right-button events.
        QCOMPARE(shownRules(list), (Rules{0, 2, 4, 10, 12, 6, 8}));
        QCOMPARE(changed.count(), 0);
    }

    void releasingOutsideTheListEndsTheDrag()
    {
        Shown shown;
        PriorityList& list = shown.list;
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QWidget* viewport = list.viewport();

        QTest::mousePress(viewport, Qt::LeftButton, {}, entryCenter(list, 3));
        // Moving from row 3 to row 2 swaps rules 10 and 4 while the button is still down.
        QTest::mouseMove(viewport, entryCenter(list, 2));
        // This point lies to the right of and above the viewport.
        QTest::mouseMove(viewport, QPoint(viewport->width() + 50, -40));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(viewport->width() + 50, -40));
        // The order reached inside the list stays as it was; leaving and releasing outside neither
        // undoes it nor moves the entry further.
        QCOMPARE(list.rules(), (Rules{0, 2, 10, 4, 12, 6, 8}));

        // A move with the left button held that no press over the list began (a drag from
        // elsewhere passing over it) moves nothing.
        QMouseEvent passing(QEvent::MouseMove,
                            QPointF(entryCenter(list, 0)),
                            QPointF(viewport->mapToGlobal(entryCenter(list, 0))),
                            Qt::NoButton,
                            Qt::LeftButton,
                            Qt::NoModifier);
        // The event is delivered straight to the viewport with the left button held but with no
        // earlier press on the list.
        QCoreApplication::sendEvent(viewport, &passing);
        QCOMPARE(list.rules(), (Rules{0, 2, 10, 4, 12, 6, 8}));
    }

    void doubleClickInvertsTheEntryInPlace()
    {
        Shown shown;
        PriorityList& list = shown.list;
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QSignalSpy changed(&list, &PriorityList::rulesChanged);
        QWidget* viewport = list.viewport();
        QCOMPARE(list.item(2)->text(), QStringLiteral("Larger file name"));

        // Click, double click, then release follows the order of events Qt delivers for a real
        // double click.
        const auto doubleClick = [&](int row) {
            QTest::mouseClick(viewport, Qt::LeftButton, {}, entryCenter(list, row));
            QTest::mouseDClick(viewport, Qt::LeftButton, {}, entryCenter(list, row));
            QTest::mouseRelease(viewport, Qt::LeftButton, {}, entryCenter(list, row));
        };
        doubleClick(2);
        QCOMPARE(list.item(2)->text(), QStringLiteral("Smaller file name"));
        // Rule 4 at row 2 becomes 5, its caption turns to "Smaller file name" and the entry stays
        // at row 2, with one rulesChanged.
        QCOMPARE(shownRules(list), (Rules{0, 2, 5, 10, 12, 6, 8}));
        QCOMPARE(changed.count(), 1);
        // A second double click turns rule 5 back into 4.
        doubleClick(2);
        QCOMPARE(list.item(2)->text(), QStringLiteral("Larger file name"));
        QCOMPARE(shownRules(list), (Rules{0, 2, 4, 10, 12, 6, 8}));

        // The entry selected with the keyboard is the one a double click below the entries
        // inverts; with nothing selected, nothing changes.
        list.setFocus();
        // The double clicks left row 2 current, so Down moves the current row to 3.
        QTest::keyClick(&list, Qt::Key_Down);
        QCOMPARE(list.currentRow(), 3);
        const QPoint below(5, viewport->height() - 2);
        // This point is below every entry. The double click acts on the current row 3, turning
        // rule 10 into 11.
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, below);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, below);
        QCOMPARE(list.rules(), (Rules{0, 2, 4, 11, 12, 6, 8}));
        // setRules restores the default order. The next double click below then leaves the rules
        // exactly as set.
        list.setRules({0, 2, 4, 10, 12, 6, 8});
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, below);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, below);
        QCOMPARE(list.rules(), (Rules{0, 2, 4, 10, 12, 6, 8}));
    }

    void setRulesAndRetranslateKeepOrderAndRules()
    {
        Shown shown;
        PriorityList& list = shown.list;
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QSignalSpy changed(&list, &PriorityList::rulesChanged);
        // The order is replaced wholesale, and setRules emits no rulesChanged (checked at the
        // end).
        list.setRules({13, 0, 3, 4, 11, 6, 9});
        QCOMPARE(shownRules(list), (Rules{13, 0, 3, 4, 11, 6, 9}));
        QCOMPARE(list.item(0)->text(), QStringLiteral("Smaller relative path"));

        setCurrentLanguage(Language::Japanese);
        // retranslate rewrites only the captions; the rules stay in UserRole and the rows keep
        // their order.
        list.retranslate();
        QCOMPARE(shownRules(list), (Rules{13, 0, 3, 4, 11, 6, 9}));
        QCOMPARE(list.item(0)->text(), QString::fromUtf8(ruleCaption(13)));
        QVERIFY(list.item(0)->text() != QStringLiteral("Smaller relative path"));
        // Row 2 holds rule 3. Its expected text is taken straight from the Japanese message table
        // rather than through ruleCaption.
        QCOMPARE(list.item(2)->text(),
                 QString::fromUtf8(messageTextIn(Language::Japanese, MessageId(40 + 3))));
        QCOMPARE(changed.count(), 0);
    }
};

} // namespace vesk

// QTEST_MAIN builds the application object that the widgets and the mouse simulation need.
QTEST_MAIN(vesk::PriorityListTest)
#include "PriorityListTest.moc"
