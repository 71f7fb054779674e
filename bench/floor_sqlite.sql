-- The floor of a bonus run on SQLite: every row the run needs read once and
-- every row it writes written once, in one transaction of one connection,
-- each result stepped to its last row. For the run of type QUIN, class 01,
-- the script reads
--   the employees' accumulated amounts from the start of the accumulation
--     (ACU, through its covering index; 2026-07-01 for period 24),
--     grouped by employee,
--   their salary history (HSL) and earlier spells (EMR), grouped by employee,
--   the employees themselves in report order (EMP, surnames in the Spanish
--     order the engine registers on its connection),
-- and writes one novelty per employee into NVN (run number 'F', so that the
-- benchmark can remove them), then commits.
BEGIN IMMEDIATE;
SELECT a.EMPLEADO, COUNT(*), SUM(a.VALOR), SUM(a.HORAS), MIN(a.FECHA), MAX(a.FECHA)
FROM ACU a
WHERE a.EMPLEADO IN (SELECT EMPLEADO FROM EMP
                     WHERE TIPO_NOM = 'QUIN' AND CLASE_NOM = '01' AND ESTADO = ' ')
  AND a.FECHA >= '2026-07-01'
GROUP BY a.EMPLEADO;
SELECT h.EMPLEADO, COUNT(*), MIN(h.F_AUMENTO), MAX(h.F_AUMENTO), MAX(h.SALARIO)
FROM HSL h
WHERE h.EMPLEADO IN (SELECT EMPLEADO FROM EMP
                     WHERE TIPO_NOM = 'QUIN' AND CLASE_NOM = '01' AND ESTADO = ' ')
GROUP BY h.EMPLEADO;
SELECT r.EMPLEADO, COUNT(*), MIN(r.F_ANTIGUEDAD), MAX(r.F_RETIRO)
FROM EMR r
WHERE r.EMPLEADO IN (SELECT EMPLEADO FROM EMP
                     WHERE TIPO_NOM = 'QUIN' AND CLASE_NOM = '01' AND ESTADO = ' ')
GROUP BY r.EMPLEADO;
SELECT * FROM EMP
WHERE TIPO_NOM = 'QUIN' AND CLASE_NOM = '01' AND ESTADO = ' '
ORDER BY APELLIDO COLLATE "es-x-icu", EMPLEADO;
INSERT INTO NVN (TIPO_NOM, CLASE_NOM, SECUENCIA, ENVIO, ANO, MES, PRD, EMPLEADO, CONCEPTO,
                 HORAS, VALOR, FECHA, COD_1, COD_2, COD_PRD, F_GRABACION, COD_3)
SELECT e.TIPO_NOM, e.CLASE_NOM, ROW_NUMBER() OVER (ORDER BY e.APELLIDO COLLATE "es-x-icu", e.EMPLEADO), 'F', '2026',
       '12', '2', e.EMPLEADO, 'PRIM', 120, 1000000, '2026-12-31', e.CCOSTO, e.COD_2, '24',
       date('now'), e.COD_3
FROM EMP e
WHERE e.TIPO_NOM = 'QUIN' AND e.CLASE_NOM = '01' AND e.ESTADO = ' ';
COMMIT;
