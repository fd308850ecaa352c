<?php
// The same two procedures as a school would typically run them: PHP on
// php-fpm behind nginx, one PDO connection per request, the service's SQLite
// schema and settings, one transaction per request.
header('Content-Type: application/json; charset=utf-8');

function refuse(int $status, string $reason): void {
    http_response_code($status);
    echo json_encode(['error' => $reason], JSON_UNESCAPED_UNICODE);
    exit;
}

$db = new PDO('sqlite:' . getenv('JOURNAL_DB'));
$db->setAttribute(PDO::ATTR_ERRMODE, PDO::ERRMODE_EXCEPTION);
$db->setAttribute(PDO::ATTR_TIMEOUT, 5);
$db->exec('PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;');

$name = $_POST['name'] ?? '';
$now = gmdate('Y-m-d\TH:i:s') . '.000000Z';
$sender = $_SERVER['REMOTE_ADDR'] ?? '';

if ($name === 'DO_LIST_people') {
    foreach (['PGID', 'PRDATA', 'PSAVE_PC', 'PSAVE_MID'] as $field) {
        if (!isset($_POST[$field])) refuse(400, "$field is missing");
    }
    $lesson = (int)$_POST['PGID'];
    $day = $_POST['PRDATA'];
    $teacher = (int)$_POST['PSAVE_MID'];
    $db->exec('BEGIN IMMEDIATE');
    $found = $db->prepare('SELECT teacher_id, group_id FROM lesson WHERE id = ?');
    $found->execute([$lesson]);
    $row = $found->fetch(PDO::FETCH_NUM);
    if (!$row) { $db->exec('ROLLBACK'); refuse(404, "there is no lesson $lesson"); }
    if ((int)$row[0] !== $teacher) { $db->exec('ROLLBACK'); refuse(403, "lesson $lesson is not teacher $teacher's"); }
    $insert = $db->prepare('INSERT INTO list_request (lesson_id, day, teacher_id, workstation, address, at) '
                         . 'VALUES (?, ?, ?, ?, ?, ?) RETURNING id');
    $insert->execute([$lesson, $day, $teacher, $_POST['PSAVE_PC'], $sender, $now]);
    $request = (int)$insert->fetchColumn();
    $insert->closeCursor();
    $db->prepare('INSERT INTO entry (lesson_id, day, person_id, present, list_request_id) '
               . 'SELECT ?, ?, p.id, 0, ? FROM person p WHERE p.group_id = ? '
               . 'ON CONFLICT (lesson_id, day, person_id) DO NOTHING')
       ->execute([$lesson, $day, $request, (int)$row[1]]);
    $people = $db->prepare('SELECT p.name, e.id, e.present FROM entry e JOIN person p ON p.id = e.person_id '
                         . 'WHERE e.lesson_id = ? AND e.day = ? ORDER BY p.name, e.id');
    $people->execute([$lesson, $day]);
    $rows = [];
    foreach ($people->fetchAll(PDO::FETCH_NUM) as $p) {
        $rows[] = ['name' => $p[0], 'id' => (int)$p[1], 'present' => (string)$p[2]];
    }
    $db->exec('COMMIT');
    echo json_encode(['DO_LIST_people' => $rows], JSON_UNESCAPED_UNICODE | JSON_UNESCAPED_SLASHES);
} elseif ($name === 'u_do_group_visit') {
    if (!isset($_POST['P2'], $_POST['P1'])) refuse(400, 'P2 or P1 is missing');
    $entry = (int)$_POST['P2'];
    $present = $_POST['P1'] === '1' ? 1 : 0;
    $db->exec('BEGIN IMMEDIATE');
    $found = $db->prepare('SELECT day, list_request_id FROM entry WHERE id = ?');
    $found->execute([$entry]);
    $row = $found->fetch(PDO::FETCH_NUM);
    if (!$row) { $db->exec('ROLLBACK'); refuse(404, "there is no entry $entry"); }
    if ($row[0] !== date('Y-m-d')) { $db->exec('ROLLBACK'); refuse(409, "entry $entry is not of today"); }
    $db->prepare('UPDATE entry SET present = ? WHERE id = ?')->execute([$present, $entry]);
    $db->prepare('INSERT INTO mark (entry_id, present, at, address, list_request_id) VALUES (?, ?, ?, ?, ?)')
       ->execute([$entry, $present, $now, $sender, (int)$row[1]]);
    $db->exec('COMMIT');
    echo json_encode(['u_do_group_visit' => [['entry' => $entry, 'present' => (string)$present]]]);
} else {
    refuse(400, "unknown procedure $name");
}
