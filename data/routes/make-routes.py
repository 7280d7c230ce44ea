#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Writes the sample routes of ved4 as the CSV form that `ved4-hy3 build` turns into .hy3 files,
# and their announcement files (<route>tp.csv, Shift-JIS). Every name is fictional.
# Routes 3, 12 and 00021 also get their stops' English names (<route>names.json), romanised and
# translated as an operator's English signs give them. Run it from this folder; the outputs are
# committed beside it.
import csv
import io
import json
import os

os.chdir(os.path.dirname(os.path.abspath(__file__)))
HEADER = ['Chimei', 'SeiriNum'] + [f'Fare{k}' for k in range(1, 151)]


def table(names, section_of, fare):
    """Rows of a route: section_of[i] is the ticket number of stop i (1-based sections, the first
    stop of a section issues it); fare(k, s) is the fare from section k to section s."""
    first_stop = {}
    for i, s in enumerate(section_of):
        first_stop.setdefault(s, i)
    rows = []
    for j, name in enumerate(names):
        fares = [0] * 150
        for k, start in first_stop.items():
            if start < j:  # issued before the bus comes to stop j
                fares[k - 1] = fare(k, section_of[j])
        rows.append([name, section_of[j]] + fares)
    return rows


def write_csv(name, rows, columns=40):
    with open(name, 'w', encoding='utf-8', newline='') as f:
        w = csv.writer(f, lineterminator='\n')
        w.writerow(HEADER[:2 + columns])
        for r in rows:
            w.writerow(r[:2 + columns])


def write_tape(name, entries):
    """entries: (text, step flag, sound flag)"""
    out = io.StringIO()
    for text, step, sound in entries:
        out.write('"%s",%d,%d\r\n' % (text.replace('"', '""'), step, sound))
    with open(name, 'wb') as f:
        f.write(out.getvalue().encode('cp932'))


def write_names(route, english):
    """<route>names.json beside <route>.csv: each row's stop name as the CSV holds it, with its
    English name (docs/route-extras.md)."""
    with open(f'{route}.csv', encoding='utf-8', newline='') as f:
        names = [row[0] for row in list(csv.reader(f))[1:]]
    assert len(names) == len(english), (route, len(names), len(english))
    rows = [json.dumps({'name': n, 'en': e}, ensure_ascii=False, separators=(', ', ': ')) for n, e in zip(names, english)]
    with open(f'{route}names.json', 'w', encoding='utf-8', newline='\n') as f:
        f.write('{\n    "stops": [\n        ' + ',\n        '.join(rows) + '\n    ]\n}\n')


def trip_tape(names, greeting, request=True):
    entries = [(greeting, 0, 2)]
    for j, name in enumerate(names[1:], start=2):
        last = j == len(names)
        if last:
            entries.append((f'次は、終点、{name}です。お忘れ物のないようご注意ください。', 1, 3))
        else:
            text = f'次は、{name}です。'
            if request and j % 3 == 0:
                text += 'お降りの方は、お近くのボタンでお知らせください。'
            entries.append((text, 1, 1))
    entries.append(('本日もご乗車ありがとうございました。', 0, 0))
    return entries


# Route 3: a short town loop, one ticket number per stop, fares in three steps.
town = ['中央バスターミナル', '本町一丁目', '市立図書館前', '春日通り', '青葉小学校', 'ひばりが丘',
        '市民病院', '若葉台入口', '東公園', '商店街前', '川端町', '中央バスターミナル北口']
write_csv('3.csv', table(town, list(range(1, len(town) + 1)), lambda k, s: 170 + 30 * ((s - k) // 4)), columns=12)
write_tape('3tp.csv', trip_tape(town, 'ご乗車ありがとうございます。このバスは、町内循環、中央バスターミナル北口行きです。'))
write_names('3', ['Chuo Bus Terminal', 'Hommachi 1-chome', 'City Library', 'Kasuga-dori', 'Aoba Elementary School',
                  'Hibarigaoka', 'City Hospital', 'Wakabadai Iriguchi', 'Higashi Park', 'Shotengai (Shopping Street)',
                  'Kawabatacho', 'Chuo Bus Terminal North Exit'])

# Route 12 (its fare data is kept by hand in 12.csv).
write_names('12', ['Ekimae Bus Terminal', 'City Hall', 'Chuo-dori', 'Prefectural Hospital', 'Sakuramachi 3-chome',
                   'Midorigaoka Housing Complex', 'Kita High School', 'Sports Park / City Gymnasium',
                   'Shimin-no-Mori Iriguchi', 'Yamanoue Bus Depot'])

# Route 00021: a long suburban line, 46 stops in 40 fare sections, fares rising with distance
# from 170 yen and staying below 500 so the late-night double still fits three digits.
suburb = ['新川駅南口', '新川駅東', '栄町', '緑町二丁目', '緑町四丁目', '文化会館前', '旭ヶ丘', '北斗高校前',
          '県営住宅前', '松原', '松原橋', '西浜', '浜通り', '漁港前', '清水台', '清水台団地', '大池公園',
          '大池', '野田', '野田北', '工業団地入口', '工業団地中央', '工業団地北', '上野原', '上野原車庫',
          '桜並木', '桃山', '梅ヶ枝', '竹の台', '南が丘', '南が丘三丁目', '丘の上ニュータウン', '中学校前',
          '水源地', '山田', '山田上', '鹿の沢', '鹿の沢温泉入口', '峠下', '峠', '高原口', '高原牧場前',
          '展望台入口', '湖畔', '湖畔キャンプ場', '山の湖温泉']
sections = []
s = 0
for i, _ in enumerate(suburb):
    # neighbouring stops on the same fare section share its ticket number
    if i not in (2, 12, 17, 19, 27, 35):
        s += 1
    sections.append(s)
assert max(sections) == 40, max(sections)
write_csv('21.csv', table(suburb, sections, lambda k, s: 170 + 10 * ((s - k) * 32 // 39)))
write_tape('21tp.csv', trip_tape(suburb, 'ご乗車ありがとうございます。このバスは、新川駅南口発、山の湖温泉行きです。'))
write_names('21', ['Shinkawa Station South Exit', 'Shinkawa Station East', 'Sakaemachi', 'Midorimachi 2-chome',
                   'Midorimachi 4-chome', 'Cultural Hall', 'Asahigaoka', 'Hokuto High School', 'Prefectural Housing',
                   'Matsubara', 'Matsubara Bridge', 'Nishihama', 'Hamadori', 'Fishing Port', 'Shimizudai',
                   'Shimizudai Housing Complex', 'Oike Park', 'Oike', 'Noda', 'Noda-kita', 'Industrial Park Entrance',
                   'Industrial Park Center', 'Industrial Park North', 'Uenohara', 'Uenohara Bus Depot', 'Sakuranamiki',
                   'Momoyama', 'Umegae', 'Takenodai', 'Minamigaoka', 'Minamigaoka 3-chome', 'Okanoue New Town',
                   'Junior High School', 'Suigenchi', 'Yamada', 'Yamada-kami', 'Shikanosawa',
                   'Shikanosawa Onsen Iriguchi', 'Togeshita', 'Toge Pass', 'Kogenguchi', 'Kogen Ranch',
                   'Observatory Entrance', 'Kohan (Lakeside)', 'Kohan Campground', 'Yamanoko Onsen'])

# Route 7: names that exercise the display: one to twelve characters (scrolling from nine, or
# from seven with the prefix), half-width text, a name with 丨, and fares of -1 and 0.
show = ['森', '港町', '三本松', '若松通り', 'ＪＲ中央駅', 'ｼﾞｪｲｱｰﾙｴｷ', 'ABC-Mall', '県庁丨市役所',
        '国際展示場正門前', '中央卸売市場関連棟', '市立総合病院救急外来', '県立大学附属高等学校前']
rows = table(show, list(range(1, len(show) + 1)), lambda k, s: 160 + 40 * (s - k))
for j, r in enumerate(rows):
    if j >= 3:
        r[2 + 1] = -1   # ticket 2: a fare the unit does not show (-1)
    if j >= 5:
        r[2 + 3] = 0    # ticket 4: zero, shown as the cell's zero mode decides
write_csv('7.csv', rows, columns=12)
write_tape('7tp.csv', trip_tape(show, '表示確認用の系統です。停留所名の長さと文字の種類を順に表示します。', request=False))
